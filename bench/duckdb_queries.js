// Times one query in DuckDB (its npm package @duckdb/node-api), on the
// operands that dbms_bench_queries --csv wrote, with a given number of
// threads, on an in-memory database: the median wall seconds of the rounds,
// each a CREATE TABLE ... AS of the result, dropped after it.
//
//   node bench/duckdb_queries.js MODULES DIR QUERY THREADS ROUNDS
//
//   MODULES  the directory whose node_modules holds @duckdb/node-api
//   DIR      holds A.csv and B.csv
//   QUERY    union, difference or product
'use strict';

const path = require('path');
const { createRequire } = require('module');

async function main() {
  const [modules, dir, query, threads, rounds] = process.argv.slice(2);
  if (!rounds) {
    console.error('usage: node duckdb_queries.js MODULES DIR union|difference|product THREADS ROUNDS');
    process.exit(2);
  }
  const { DuckDBInstance } = createRequire(path.join(path.resolve(modules), 'package.json'))('@duckdb/node-api');
  const instance = await DuckDBInstance.create(':memory:', { threads: String(threads) });
  const connection = await instance.connect();
  const names = query === 'product' ? ['id2', 'c', 'd'] : ['id', 'a', 'b'];
  const load = (table, file, columns) =>
    connection.run(
      `CREATE TABLE ${table} AS SELECT * FROM read_csv('${path.join(dir, file)}', header = false, ` +
        `columns = {'${columns[0]}': 'INTEGER', '${columns[1]}': 'VARCHAR', '${columns[2]}': 'VARCHAR'})`
    );
  await load('A', 'A.csv', ['id', 'a', 'b']);
  await load('B', 'B.csv', names);
  const sql = {
    union: 'CREATE TABLE R AS SELECT * FROM A UNION SELECT * FROM B',
    difference: 'CREATE TABLE R AS SELECT * FROM A EXCEPT SELECT * FROM B',
    product: 'CREATE TABLE R AS SELECT * FROM A, B',
  }[query];
  if (!sql) throw new Error(`unknown query ${query}`);
  const seconds = [];
  let rows = 0;
  for (let r = 0; r < Number(rounds); r++) {
    const start = process.hrtime.bigint();
    await connection.run(sql);
    seconds.push(Number(process.hrtime.bigint() - start) / 1e9);
    const count = await connection.runAndReadAll('SELECT count(*) FROM R');
    rows = Number(count.getRows()[0][0]);
    await connection.run('DROP TABLE R');
  }
  seconds.sort((x, y) => x - y);
  console.log(`${seconds[Math.floor(seconds.length / 2)].toFixed(4)} ${rows}`);
}

main().catch((error) => {
  console.error(`duckdb_queries.js: ${error.message}`);
  process.exit(1);
});
