// Validates an OpenAPI description with the validator scripts/deps
// installs for the machine's Node.js, then checks every request body's
// example against that body's own schema (JSON Schema 2020-12, as OpenAPI
// 3.1 reads it): a schema the validator accepts may still refuse its own
// example. Prints one JSON object: {valid, version, errors, examples,
// exampleErrors}.
//
//   node openapi_check.mjs FILE

import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const PACKAGE = "@seriousme/openapi-schema-validator";

function globalRoot() {
  return execFileSync("npm", ["root", "-g"], { encoding: "utf8" }).trim();
}

async function main() {
  const file = process.argv[2];
  if (!file) {
    console.error("usage: node openapi_check.mjs FILE");
    process.exit(2);
  }
  const root = path.join(globalRoot(), PACKAGE);
  let Validator;
  try {
    ({ Validator } = await import(pathToFileURL(path.join(root, "index.js")).href));
  } catch (e) {
    console.error(`${PACKAGE} is not installed for this Node.js (scripts/deps installs it): ${e.message}`);
    process.exit(3);
  }
  const spec = JSON.parse(readFileSync(file, "utf8"));
  const validator = new Validator();
  const res = await validator.validate(spec);
  const out = { valid: res.valid, version: validator.version, errors: res.errors || [], examples: 0,
                exampleErrors: [] };

  // The validator's own Ajv, in its 2020-12 dialect.
  const require = createRequire(path.join(root, "index.js"));
  const Ajv2020 = require("ajv/dist/2020").default;
  const ajv = new Ajv2020({ strict: false, allErrors: true });
  for (const [name, item] of Object.entries(spec.paths || {})) {
    for (const [method, op] of Object.entries(item)) {
      for (const [type, media] of Object.entries(op?.requestBody?.content || {})) {
        if (!("example" in media) || !media.schema) continue;
        out.examples++;
        const check = ajv.compile(media.schema);
        if (!check(media.example)) {
          out.exampleErrors.push({ name, method, type, errors: check.errors });
        }
      }
    }
  }
  console.log(JSON.stringify(out));
}

main();
