// Parses statements as Transact-SQL with two grammars and says, for each, what each grammar
// objects to. Reads a JSON array of statements on standard input; writes a JSON array of
// { nodeSqlParser: <message or null>, tsqlGrammar: [<messages>] } in the same order.
//
//   node-sql-parser, dialect TransactSQL: the grammar the statements are first held against.
//   The T-SQL grammar of the ANTLR grammar collection (antlr4ts-sql): stricter; it refuses
//   what only PostgreSQL reads (LIMIT, :: casts, ILIKE, RETURNING), which node-sql-parser lets
//   through.
//
// The program's statements carry ODBC "?" markers; SQL Server receives them as @P1, @P2, ...
// (what its ODBC driver sends), so they are parsed in that form.
'use strict';
const antlr = require('antlr4ts');
const { TSqlLexer } = require('antlr4ts-sql/dist/src/grammar-output/tsql/TSqlLexer');
const { TSqlParser } = require('antlr4ts-sql/dist/src/grammar-output/tsql/TSqlParser');
const { CaseChangingStream } = require('antlr4ts-sql/dist/src/models/CaseChangingStream');
const { Parser } = require('node-sql-parser');

function withServerMarkers(sql) {
  let out = '';
  let inText = false;
  let n = 0;
  for (const c of sql) {
    if (c === "'") inText = !inText;
    out += !inText && c === '?' ? `@P${++n}` : c;
  }
  return out;
}

function nodeSqlParserError(sql) {
  try {
    new Parser().astify(sql, { database: 'TransactSQL' });
    return null;
  } catch (e) {
    return String(e.message).split('\n')[0].slice(0, 300);
  }
}

function tsqlGrammarErrors(sql) {
  const errors = [];
  const listener = { syntaxError: (_r, _s, line, column, message) => errors.push(`${line}:${column} ${message}`) };
  const lexer = new TSqlLexer(new CaseChangingStream(antlr.CharStreams.fromString(sql), true));
  lexer.removeErrorListeners();
  lexer.addErrorListener(listener);
  const parser = new TSqlParser(new antlr.CommonTokenStream(lexer));
  parser.removeErrorListeners();
  parser.addErrorListener(listener);
  parser.tsql_file();
  return errors.map((e) => e.slice(0, 300));
}

const statements = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const results = statements.map((raw) => {
  const sql = withServerMarkers(raw);
  return { sql, nodeSqlParser: nodeSqlParserError(sql), tsqlGrammar: tsqlGrammarErrors(sql) };
});
process.stdout.write(JSON.stringify(results));
