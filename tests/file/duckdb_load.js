// Loads an SQL export into an in-memory DuckDB (npm package @duckdb/node-api)
// as one script, then writes the names of the tables it holds, one a line,
// and each table as DIR/NAME.csv with a header.
//
//   node tests/file/duckdb_load.js MODULES SQL_FILE DIR
//
//   MODULES  the directory whose node_modules holds @duckdb/node-api
'use strict';

const fs = require('fs');
const path = require('path');
const { createRequire } = require('module');

async function main() {
  const [modules, sqlFile, dir] = process.argv.slice(2);
  const { DuckDBInstance } = createRequire(path.join(path.resolve(modules), 'package.json'))('@duckdb/node-api');
  const instance = await DuckDBInstance.create(':memory:');
  const connection = await instance.connect();
  await connection.run(fs.readFileSync(sqlFile, 'utf8'));
  const tables = await connection.runAndReadAll(
    "SELECT table_name FROM information_schema.tables WHERE table_schema = 'main' ORDER BY table_name");
  for (const [name] of tables.getRows()) {
    console.log(name);
    const quoted = '"' + name.replaceAll('"', '""') + '"';
    const target = path.join(dir, name + '.csv').replaceAll("'", "''");
    await connection.run(`COPY (SELECT * FROM ${quoted}) TO '${target}' (HEADER)`);
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
