// Validates each bill of materials named on the command line against
// CycloneDX 1.6's JSON schema, strictly (no property that the schema does
// not define), by the CycloneDX project's own library. Prints each file's
// errors; the exit status is 1 if any file has one.
"use strict";
const fs = require("node:fs");
const { Validation, Spec } = require("@cyclonedx/cyclonedx-library");

async function main(files) {
  const validator = new Validation.JsonStrictValidator(Spec.Version.v1dot6);
  let failed = false;
  for (const file of files) {
    const errors = await validator.validate(fs.readFileSync(file, "utf8"));
    if (errors === null) {
      console.log(`${file}: valid CycloneDX 1.6`);
    } else {
      failed = true;
      console.log(`${file}: not valid CycloneDX 1.6:\n${JSON.stringify(errors, null, 2)}`);
    }
  }
  process.exitCode = failed ? 1 : 0;
}

main(process.argv.slice(2)).catch((error) => {
  console.error(error);
  process.exitCode = 2;
});
