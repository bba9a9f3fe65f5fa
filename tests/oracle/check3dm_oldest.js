#!/usr/bin/env node
// Reads 3DM files with the oldest rhino3dm that loads in Node (0.0.9, installed as
// "rhino3dm-old"), an OpenNURBS years older than the pinned release, and compares what that
// release can tell with the sidecar (<file>.3dm.json): the application, the object count and
// each mesh's vertex, face and normal counts. It reads the properties table, preview picture
// included, before any object, and returns null when that fails.
//
//   node check3dm_oldest.js FILE.3dm|FOLDER ...   PASS/FAIL per file, exit code 1 on any failure
'use strict';
const fs = require('fs');
const path = require('path');

const { requireRhino3dm, filesOf } = require('./oracle_files');
const rhino3dm = requireRhino3dm('rhino3dm-old', 'check3dm_oldest');


function check(rh, file) {
  if (!fs.existsSync(file + '.json')) {
    console.log(`FAIL ${file}: no expectations (${path.basename(file)}.json)`);
    return false;
  }
  const expected = JSON.parse(fs.readFileSync(file + '.json', 'utf8'));
  const model = rh.File3dm.fromByteArray(new Uint8Array(fs.readFileSync(file)));
  if (!model) {
    console.log(`FAIL ${file}: rhino3dm 0.0.9 could not read the file`);
    return false;
  }
  const fails = [];
  const expect = (cond, text) => { if (!cond) fails.push(text); };
  expect(model.applicationName === expected.application, `applicationName "${model.applicationName}"`);
  const objects = model.objects();
  expect(objects.count === expected.objects.length, `objects ${objects.count} != ${expected.objects.length}`);
  for (let i = 0; i < Math.min(objects.count, expected.objects.length); i++) {
    const mesh = objects.get(i).geometry(), e = expected.objects[i];
    if (!(mesh instanceof rh.Mesh)) {
      fails.push(`object ${i} is not a mesh`);
      continue;
    }
    const counts = [mesh.vertices().count, mesh.faces().count, mesh.normals().count];
    expect(counts.join() === [e.vcount, e.fcount, e.ncount].join(),
           `object ${i}: vertices, faces, normals ${counts} != ${[e.vcount, e.fcount, e.ncount]}`);
  }
  console.log(`${fails.length ? 'FAIL' : 'PASS'} ${file}: objects=${objects.count}` +
              (fails.length ? '\n   - ' + fails.join('\n   - ') : ''));
  return fails.length === 0;
}

const files = filesOf(process.argv.slice(2));
if (files.length === 0) {
  console.error('usage: node check3dm_oldest.js FILE.3dm|FOLDER ...  (no 3DM file given or found)');
  process.exit(2);
}
// This release's WebAssembly loader announces its fallback from streaming on stderr; harmless.
rhino3dm.onRuntimeInitialized = () => {
  let failures = 0;
  for (const file of files)
    if (!check(rhino3dm, file)) failures++;
  console.log(`${files.length - failures} of ${files.length} files passed (rhino3dm 0.0.9)`);
  process.exitCode = failures ? 1 : 0;
};
