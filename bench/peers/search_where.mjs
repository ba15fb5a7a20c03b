// DuckDB beside the kernel's table search: SELECT count(*) FROM t WHERE
// <condition> over one INTEGER column b, ((i * 2654435761) mod 2^32) mod
// <distinct> for i from 0 (the rows the benchmark writes into its own
// table), once per thread count; prints one line per query time.
import { DuckDBInstance } from '@duckdb/node-api';

const rows = Number(process.argv[2] ?? 1000000);
const distinct = Number(process.argv[3] ?? 1000);
const threadCounts = (process.argv[4] ?? '1').split(',').map(Number);
const queries = Number(process.argv[5] ?? 10);
const conditions = (process.argv[6] ?? 'b > 499').split(';');

const instance = await DuckDBInstance.create(':memory:');
const con = await instance.connect();
await con.run(`CREATE TABLE t AS SELECT CAST(((i * 2654435761) % 4294967296) % ${distinct} AS INTEGER) AS b FROM range(${rows}) r(i)`);
for (const threads of threadCounts) {
    await con.run(`SET threads = ${threads}`);
    for (let c = 0; c < conditions.length; ++c) {
        const prepared = await con.prepare(`SELECT count(*) FROM t WHERE ${conditions[c]}`);
        for (let q = 0; q < queries + 2; ++q) {
            const t0 = process.hrtime.bigint();
            const result = await prepared.runAndReadAll();
            const t1 = process.hrtime.bigint();
            const count = Number(result.getRows()[0][0]);
            if (q >= 2) console.log(`threads=${threads} condition=${c} ns=${t1 - t0} count=${count}`);
        }
    }
}
