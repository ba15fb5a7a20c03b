// DuckDB beside the SQL joins benchmark: the tables a (left rows), b (ten
// rows of b per a) and c (1000 rows) filled as bench/sql_joins.cpp fills
// them, and its five queries (the equi-join over the key a.id = b.ak that
// stands for the link, over the plain keys a.k = b.bk, the star join, the
// correlated EXISTS, the UNION), each run `queries` times after two warm
// runs at the given thread count. Prints one line per query time.
import { DuckDBInstance } from '@duckdb/node-api';

const left = Number(process.argv[2] ?? 100000);
const threads = Number(process.argv[3] ?? 1);
const queries = Number(process.argv[4] ?? 3);
const perLeft = 10;
const right = left * perLeft;

const instance = await DuckDBInstance.create(':memory:');
const con = await instance.connect();
await con.run(`CREATE TABLE a AS SELECT CAST(i + 1 AS INTEGER) AS id, CAST((i * 7) % ${left} + 1 AS INTEGER) AS k,
               CAST(i % 100 AS INTEGER) AS v FROM range(${left}) r(i)`);
await con.run(`CREATE TABLE b AS SELECT CAST(j + 1 AS INTEGER) AS id, CAST(j % ${left} + 1 AS INTEGER) AS ak,
               CAST(j // ${perLeft} + 1 AS INTEGER) AS bk, CAST(j % 1000 AS INTEGER) AS w,
               CAST(j % 1000 + 1 AS INTEGER) AS cg FROM range(${right}) r(j)`);
await con.run(`CREATE TABLE c AS SELECT CAST(i + 1 AS INTEGER) AS id, CAST(i % 10 AS INTEGER) AS g FROM range(1000) r(i)`);
await con.run(`SET threads = ${threads}`);
const texts = {
    link: 'SELECT COUNT(*), SUM(b.w) FROM a JOIN b ON a.id = b.ak',
    keys: 'SELECT COUNT(*), SUM(b.w) FROM a JOIN b ON a.k = b.bk',
    star: 'SELECT COUNT(*) FROM b JOIN a ON a.id = b.ak JOIN c ON c.id = b.cg WHERE a.v < 10 AND c.g = 3',
    exists: 'SELECT COUNT(*) FROM a WHERE EXISTS (SELECT 1 FROM b WHERE b.ak = a.id AND b.w > 990)',
    union: 'SELECT ak, w FROM b UNION SELECT bk, w FROM b',
};
for (const [name, text] of Object.entries(texts)) {
    const prepared = await con.prepare(text);
    for (let q = 0; q < queries + 2; ++q) {
        const t0 = process.hrtime.bigint();
        const result = await prepared.runAndReadAll();
        const rows = result.getRows().length;
        const t1 = process.hrtime.bigint();
        if (q >= 2) console.log(`query=${name} threads=${threads} ns=${t1 - t0} rows=${rows}`);
    }
}
