// Validates each CycloneDX 1.6 JSON file named with the CycloneDX project's own library, strictly
// (no property that CycloneDX 1.6 does not define). Exits 1 naming each file that fails.
'use strict';
const cdx = require('@cyclonedx/cyclonedx-library');
const fs = require('fs');

(async () => {
  const validator = new cdx.Validation.JsonStrictValidator('1.6');
  let status = 0;
  for (const file of process.argv.slice(2)) {
    const errors = await validator.validate(fs.readFileSync(file, 'utf8'));
    if (errors !== null) {
      console.error(`${file}: not valid CycloneDX 1.6 to @cyclonedx/cyclonedx-library: ` +
                    JSON.stringify(errors));
      status = 1;
    }
  }
  process.exit(status);
})().catch((error) => {
  console.error(`validate.js: ${error}`);
  process.exit(2);
});
