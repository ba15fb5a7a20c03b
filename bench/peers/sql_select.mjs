// DuckDB beside the SQL SELECT benchmark: the table t(id, a, b, c, s, g) of
// bench/sql_select.cpp with the same values (b from the same Mersenne
// Twister seed), in memory, and its whole-table queries (the 1 % filter,
// ORDER BY c LIMIT 100, a * b + c, UPPER(s) || 'x', a WHERE on a * b + c, the two GROUP BYs, the
// top 10, the range's COUNT + SUM and the full sort), each prepared once and
// run `queries` times after two warm runs at each thread count. Every result
// is read to its end chunk by chunk (in DuckDB's own vectors, not as node
// values), as our cursor and sqlite3_step read theirs, both materialized and
// streamed (the benchmark takes the faster). One line per run.
import { DuckDBInstance } from '@duckdb/node-api';

const rows = Number(process.argv[2] ?? 1000000);
const threadCounts = (process.argv[3] ?? '1').split(',').map(Number);
const queries = Number(process.argv[4] ?? 3);

// std::mt19937 seeded as the benchmark seeds it.
function mt19937(seed) {
    const mt = new Uint32Array(624);
    mt[0] = seed >>> 0;
    for (let i = 1; i < 624; ++i) mt[i] = (Math.imul(1812433253, mt[i - 1] ^ (mt[i - 1] >>> 30)) + i) >>> 0;
    let index = 624;
    return () => {
        if (index >= 624) {
            for (let i = 0; i < 624; ++i) {
                const y = (mt[i] & 0x80000000) | (mt[(i + 1) % 624] & 0x7fffffff);
                mt[i] = mt[(i + 397) % 624] ^ (y >>> 1) ^ (y & 1 ? 0x9908b0df : 0);
            }
            index = 0;
        }
        let y = mt[index++];
        y ^= y >>> 11;
        y ^= (y << 7) & 0x9d2c5680;
        y ^= (y << 15) & 0xefc60000;
        y ^= y >>> 18;
        return y >>> 0;
    };
}
function text(i) {
    let s = '';
    for (let k = 0, v = i; k < 8 + (i % 9); ++k, v = Math.floor(v / 3) + k) s += String.fromCharCode(97 + (v % 26));
    return s;
}

const instance = await DuckDBInstance.create(':memory:');
const con = await instance.connect();
await con.run('CREATE TABLE t(id BIGINT, a BIGINT, b BIGINT, c DOUBLE, s VARCHAR, g BIGINT)');
const appender = await con.createAppender('t');
const rng = mt19937(57);
for (let i = 0; i < rows; ++i) {
    appender.appendBigInt(BigInt(i + 1));
    appender.appendBigInt(BigInt(i % 1000));
    appender.appendBigInt(BigInt(rng() % 1000));
    appender.appendDouble(((i * 7919) % 10007) / 8.0);
    appender.appendVarchar(text(i));
    appender.appendBigInt(BigInt((i * 7919) % 100000));
    appender.endRow();
}
appender.flushSync();
appender.closeSync();
const texts = {
    filter: 'SELECT id, c FROM t WHERE b < 10',
    orderlimit: 'SELECT id, c FROM t ORDER BY c LIMIT 100',
    arithmetic: 'SELECT a * b + c FROM t',
    upper: "SELECT UPPER(s) || 'x' FROM t",
    computedwhere: 'SELECT id FROM t WHERE a * b + c < 10000',
    group1k: 'SELECT a, COUNT(*), SUM(b), AVG(c) FROM t GROUP BY a',
    group100k: 'SELECT g, COUNT(*), SUM(b), AVG(c) FROM t GROUP BY g',
    top10: 'SELECT id, c FROM t ORDER BY c LIMIT 10',
    rangesum: 'SELECT COUNT(*), SUM(c) FROM t WHERE b BETWEEN 100 AND 199',
    fullsort: 'SELECT id, a, b, c, s, g FROM t ORDER BY c',
};
for (const threads of threadCounts) {
    await con.run(`SET threads = ${threads}`);
    for (const [name, sql] of Object.entries(texts)) {
        const prepared = await con.prepare(sql);
        for (const mode of ['run', 'stream']) {
            for (let q = 0; q < queries + 2; ++q) {
                const t0 = process.hrtime.bigint();
                const result = await (mode === 'stream' ? prepared.stream() : prepared.run());
                let read = 0;
                for (let chunk = await result.fetchChunk(); chunk && chunk.rowCount > 0; chunk = await result.fetchChunk())
                    read += chunk.rowCount;
                const t1 = process.hrtime.bigint();
                if (q >= 2) console.log(`query=${name} mode=${mode} threads=${threads} ns=${t1 - t0} rows=${read}`);
            }
        }
    }
}
