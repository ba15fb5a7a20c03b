// DuckDB beside the SQL data-change benchmark: a database file on disk with
// t and t2 (id, g, h, v, s) and an index on h as bench/sql_data_change.cpp
// makes them, the same rows, and its phases, each one transaction, at each
// thread count `runs` times from a fresh file: 10^6 rows into t (DuckDB's
// appender: a prepared INSERT driven from node would time node's calls),
// INSERT INTO t2 SELECT ... FROM t, UPDATE t SET v = v * 1.01 WHERE h < a
// tenth, DELETE FROM t WHERE h < a tenth, DELETE FROM t2 (every row).
// Prints one line per phase and run.
import { DuckDBInstance } from '@duckdb/node-api';
import { rmSync } from 'node:fs';

const rows = Number(process.argv[2] ?? 1000000);
const threadCounts = (process.argv[3] ?? '1').split(',').map(Number);
const runs = Number(process.argv[4] ?? 3);
const file = process.argv[5] ?? '/tmp/sql_data_change_duck.db';
const tenth = Math.floor(rows / 10);

function remove() {
    for (const f of [file, file + '.wal']) rmSync(f, { force: true });
}
async function timed(con, text) {
    const t0 = process.hrtime.bigint();
    await con.run('BEGIN');
    await con.run(text);
    await con.run('COMMIT');
    return process.hrtime.bigint() - t0;
}

for (const threads of threadCounts) {
    for (let run = 0; run < runs; ++run) {
        remove();
        const instance = await DuckDBInstance.create(file);
        const con = await instance.connect();
        await con.run(`SET threads = ${threads}`);
        for (const table of ['t', 't2']) {
            await con.run(`CREATE TABLE ${table}(id BIGINT, g BIGINT, h BIGINT, v DOUBLE, s VARCHAR)`);
            await con.run(`CREATE INDEX ${table}_h ON ${table}(h)`);
        }
        const t0 = process.hrtime.bigint();
        const appender = await con.createAppender('t');
        for (let i = 0; i < rows; ++i) {
            appender.appendBigInt(BigInt(i + 1));
            appender.appendBigInt(BigInt(i % 1000));
            appender.appendBigInt(BigInt((i * 7919) % rows));
            appender.appendDouble(i / 8.0);
            appender.appendVarchar('s' + i);
            appender.endRow();
        }
        appender.flushSync();
        appender.closeSync();
        await con.run('CHECKPOINT');
        const times = { insert: process.hrtime.bigint() - t0 };
        times.insertselect = await timed(con, 'INSERT INTO t2 SELECT id, g, h, v, s FROM t');
        times.update = await timed(con, `UPDATE t SET v = v * 1.01 WHERE h < ${tenth}`);
        times.delete = await timed(con, `DELETE FROM t WHERE h < ${tenth}`);
        times.deleteall = await timed(con, 'DELETE FROM t2');
        for (const [query, ns] of Object.entries(times)) console.log(`query=${query} threads=${threads} ns=${ns}`);
        con.closeSync();
        instance.closeSync();
    }
}
remove();
