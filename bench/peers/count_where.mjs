// DuckDB beside the kernel's field scan: SELECT count(*) ... WHERE f = ? over
// the same rows, once per thread count; prints one line per query time.
import { DuckDBInstance } from '@duckdb/node-api';

const rows = Number(process.argv[2] ?? 10000000);
const distinct = Number(process.argv[3] ?? 1000);
const threadCounts = (process.argv[4] ?? '1').split(',').map(Number);
const queries = Number(process.argv[5] ?? 20);

const instance = await DuckDBInstance.create(':memory:');
const con = await instance.connect();
await con.run(`CREATE TABLE t AS SELECT CAST(((i * 2654435761) % 4294967296) % ${distinct} AS INTEGER) AS f FROM range(${rows}) r(i)`);
for (const threads of threadCounts) {
    await con.run(`SET threads = ${threads}`);
    const prepared = await con.prepare('SELECT count(*) FROM t WHERE f = $1');
    for (let q = 0; q < queries + 3; ++q) {
        prepared.bindInteger(1, q % distinct);
        const t0 = process.hrtime.bigint();
        const result = await prepared.runAndReadAll();
        const t1 = process.hrtime.bigint();
        const count = Number(result.getRows()[0][0]);
        if (q >= 3) console.log(`threads=${threads} ns=${t1 - t0} count=${count}`);
    }
}
