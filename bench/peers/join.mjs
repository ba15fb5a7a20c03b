// DuckDB beside the kernel's joins: a parent table p of `parents` rows and a
// child table c of `children` rows, child i pointing to parent
// ((i * 2654435761) mod 2^32) mod parents + 1 as the kernel's benchmark
// builds them; the inner and the left join of the parents up to a bound
// with their children, summed over the pairs, once per thread count and
// bound. Prints one line per query time.
import { DuckDBInstance } from '@duckdb/node-api';

const parents = Number(process.argv[2] ?? 100000);
const children = Number(process.argv[3] ?? 1000000);
const threadCounts = (process.argv[4] ?? '1').split(',').map(Number);
const bounds = (process.argv[5] ?? String(parents)).split(',').map(Number);
const queries = Number(process.argv[6] ?? 5);

const instance = await DuckDBInstance.create(':memory:');
const con = await instance.connect();
await con.run(`CREATE TABLE p AS SELECT CAST(i + 1 AS INTEGER) AS id FROM range(${parents}) r(i)`);
await con.run(`CREATE TABLE c AS SELECT CAST(i + 1 AS INTEGER) AS id,
               CAST(((i * 2654435761) % 4294967296) % ${parents} + 1 AS INTEGER) AS up FROM range(${children}) r(i)`);
for (const threads of threadCounts) {
    await con.run(`SET threads = ${threads}`);
    for (const join of ['JOIN', 'LEFT JOIN']) {
        const prepared = await con.prepare(
            `SELECT count(*), sum(p.id + coalesce(c.id, 0)) FROM p ${join} c ON c.up = p.id WHERE p.id <= $1`);
        for (const bound of bounds) {
            prepared.bindInteger(1, bound);
            for (let q = 0; q < queries + 2; ++q) {
                const t0 = process.hrtime.bigint();
                const result = await prepared.runAndReadAll();
                const t1 = process.hrtime.bigint();
                const count = Number(result.getRows()[0][0]);
                if (q >= 2) console.log(`threads=${threads} join=${join === 'JOIN' ? 'inner' : 'left'} bound=${bound} ns=${t1 - t0} count=${count}`);
            }
        }
    }
}
