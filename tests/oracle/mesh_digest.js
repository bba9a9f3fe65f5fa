#!/usr/bin/env node
// Prints, for each mesh object of each 3DM file, its counts and a SHA-256 of its vertices, faces and
// normals as real OpenNURBS (npm rhino3dm) reads them: two files with equal lines hold the same
// meshes bit for bit, whatever else (times, user, identifiers) differs.
//   node mesh_digest.js FILE.3dm ...
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const rhino3dm = require('rhino3dm');

function digestList(list, width, Type) {
  const values = new Type(list.count * width);
  for (let i = 0; i < list.count; ++i) values.set(list.get(i).slice(0, width), i * width);
  return crypto.createHash('sha256').update(new Uint8Array(values.buffer)).digest('hex').slice(0, 16);
}

rhino3dm().then(rh => {
  let ok = true;
  for (const file of process.argv.slice(2)) {
    const model = rh.File3dm.fromByteArray(new Uint8Array(fs.readFileSync(file)));
    if (!model) {
      console.log(`${file}: OpenNURBS could not read the file`);
      ok = false;
      continue;
    }
    const objects = model.objects();
    for (let i = 0; i < objects.count; ++i) {
      const mesh = objects.get(i).geometry();
      const V = mesh.vertices(), F = mesh.faces(), N = mesh.normals();
      console.log(`mesh ${i}: ${V.count} vertices ${digestList(V, 3, Float32Array)}, ` +
                  `${F.count} faces ${digestList(F, 4, Int32Array)}, ${N.count} normals ${digestList(N, 3, Float32Array)}`);
    }
  }
  process.exit(ok ? 0 : 1);
});
