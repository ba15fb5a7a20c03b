// DuckDB beside the kernel's record sorter: the record numbers of 1,000,000
// rows in the order of a 32-bit column (kept in DuckDB: CREATE TABLE ... AS
// SELECT ... ORDER BY), once per thread count; prints one line per sort.
import { DuckDBInstance } from '@duckdb/node-api';

const rows = Number(process.argv[2] ?? 1000000);
const threadCounts = (process.argv[3] ?? '1').split(',').map(Number);
const sorts = Number(process.argv[4] ?? 10);

const instance = await DuckDBInstance.create(':memory:');
const con = await instance.connect();
// The same values as the benchmark: record i + 1 holds the formula of i.
await con.run(`CREATE TABLE t AS SELECT i + 1 AS rec, CAST(((i * 2654435761) % 4294967296) - 2147483648 AS INTEGER) AS w FROM range(${rows}) r(i)`);
for (const threads of threadCounts) {
    await con.run(`SET threads = ${threads}`);
    for (let q = 0; q < sorts + 2; ++q) {
        const t0 = process.hrtime.bigint();
        await con.run('CREATE OR REPLACE TEMP TABLE s AS SELECT rec FROM t ORDER BY w');
        const t1 = process.hrtime.bigint();
        if (q >= 2) console.log(`threads=${threads} ns=${t1 - t0}`);
    }
}
