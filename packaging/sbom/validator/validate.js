// Validates each bill of materials named on the command line against
// CycloneDX 1.6's JSON schema, strictly (no property that the schema does
// not define), by the CycloneDX project's own library; and each purl in it
// by packageurl-js, which must read it and write it back the same, so that
// a character the purl specification has encoded (a "+" in a name, say) is
// encoded. Prints each file's errors; the exit status is 1 if any file has
// one.
"use strict";
const fs = require("node:fs");
const { Validation, Spec } = require("@cyclonedx/cyclonedx-library");
const { PackageURL } = require("packageurl-js");

// Every purl in a parsed bill, with where it stands.
function purls(value, where, found) {
  if (Array.isArray(value)) {
    value.forEach((item, i) => purls(item, `${where}[${i}]`, found));
  } else if (value !== null && typeof value === "object") {
    for (const [key, item] of Object.entries(value)) {
      if (key === "purl") {
        found.push([`${where}.purl`, item]);
      } else {
        purls(item, `${where}.${key}`, found);
      }
    }
  }
  return found;
}

function purlErrors(text) {
  const errors = [];
  for (const [where, purl] of purls(JSON.parse(text), "$", [])) {
    try {
      const written = PackageURL.fromString(purl).toString();
      if (written !== purl) {
        errors.push(`${where}: "${purl}" is written "${written}" by the purl specification`);
      }
    } catch (error) {
      errors.push(`${where}: "${purl}" is no purl: ${error.message}`);
    }
  }
  return errors;
}

async function main(files) {
  const validator = new Validation.JsonStrictValidator(Spec.Version.v1dot6);
  let failed = false;
  for (const file of files) {
    const text = fs.readFileSync(file, "utf8");
    const errors = await validator.validate(text);
    if (errors !== null) {
      failed = true;
      console.log(`${file}: not valid CycloneDX 1.6:\n${JSON.stringify(errors, null, 2)}`);
      continue;
    }
    const wrong = purlErrors(text);
    if (wrong.length > 0) {
      failed = true;
      console.log(`${file}: purls not as the purl specification writes them:\n${wrong.join("\n")}`);
    } else {
      console.log(`${file}: valid CycloneDX 1.6, every purl as the purl specification writes it`);
    }
  }
  process.exitCode = failed ? 1 : 0;
}

main(process.argv.slice(2)).catch((error) => {
  console.error(error);
  process.exitCode = 2;
});
