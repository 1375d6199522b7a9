// SPDX-License-Identifier: MIT
// Runs the Khronos glTF validator on each file named:
//   node validate.mjs VALIDATOR_PACKAGE_DIR FILE.gltf...
// Prints each file's issues (infos and hints too) and exits 1 when any file has an error or a
// warning, 2 when the validator cannot be loaded or a file cannot be read.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';

const [packageDir, ...files] = process.argv.slice(2);
if (!packageDir || files.length === 0) {
  console.error('usage: node validate.mjs VALIDATOR_PACKAGE_DIR FILE.gltf...');
  process.exit(2);
}

let validator;
try {
  validator = createRequire(path.resolve(packageDir, 'package.json'))(path.resolve(packageDir));
} catch (error) {
  console.error(`cannot load the glTF validator from ${packageDir}: ${error.message}`);
  process.exit(2);
}

let failed = false;
for (const file of files) {
  let bytes;
  try {
    bytes = new Uint8Array(await readFile(file));
  } catch (error) {
    console.error(`${file}: ${error.message}`);
    process.exit(2);
  }
  const report = await validator.validateBytes(bytes, {
    uri: path.basename(file),
    format: 'gltf',
    maxIssues: 0,
    // A buffer beside the file is read from its folder.
    externalResourceFunction: (uri) =>
      readFile(path.resolve(path.dirname(file), decodeURIComponent(uri))).then((data) => new Uint8Array(data)),
  });
  const { numErrors, numWarnings, numInfos, numHints, messages } = report.issues;
  console.log(`${file}: ${numErrors} errors, ${numWarnings} warnings, ${numInfos} infos, ${numHints} hints` +
              ` (validator ${report.validatorVersion})`);
  for (const m of messages)
    console.log(`  [${['error', 'warning', 'info', 'hint'][m.severity]}] ${m.code} at ${m.pointer ?? '-'}: ${m.message}`);
  if (numErrors > 0 || numWarnings > 0)
    failed = true;
}
process.exit(failed ? 1 : 0);
