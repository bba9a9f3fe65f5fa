// What the oracle's readers share: the rhino3dm package they load and the 3DM files they are
// given (a folder stands for every .3dm file in it, in name order).
'use strict';
const fs = require('fs');
const path = require('path');

// The package `name`, or exit 2 naming `tool` when it is not installed.
function requireRhino3dm(name, tool) {
  try {
    return require(name);
  } catch (e) {
    console.error(`${tool}: ${name} is not installed; run scripts/setup (npm ci in tests/oracle)`);
    process.exit(2);
  }
}

function filesOf(args) {
  const files = [];
  for (const arg of args) {
    if (fs.existsSync(arg) && fs.statSync(arg).isDirectory())
      files.push(...fs.readdirSync(arg).filter(n => n.endsWith('.3dm')).sort().map(n => path.join(arg, n)));
    else
      files.push(arg);
  }
  return files;
}

module.exports = { requireRhino3dm, filesOf };
