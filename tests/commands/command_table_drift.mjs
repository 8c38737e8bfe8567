// Compares the front-end's typed commands (the CommandTable of
// ui/src/api/commands.ts, read with the front-end's own TypeScript) with the
// back-end's command table as LISTING prints it: the same command names, and
// for each the same argument keys, each one optional on both sides or on
// neither. The types are resolved, so shared argument types and
// intersections count as the compiler sees them.
//
//   node command_table_drift.mjs LISTING UI_DIR              the check
//   node command_table_drift.mjs --self-test LISTING UI_DIR  the check finds a
//       renamed, missing or extra key, a key made optional, and a renamed or
//       missing command, on either side
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';

const selfTest = process.argv[2] === '--self-test';
const [listing, uiDir] = process.argv.slice(selfTest ? 3 : 2);
if (!listing || !uiDir) {
  console.error('usage: command_table_drift.mjs [--self-test] LISTING UI_DIR');
  process.exit(2);
}
const ts = createRequire(join(resolve(uiDir), 'package.json'))('typescript');
const commandsFile = resolve(uiDir, 'src/api/commands.ts');

// name -> Map(key -> optional), from the listing program's JSON.
function backEndTable() {
  const table = new Map();
  for (const command of JSON.parse(execFileSync(resolve(listing), { encoding: 'utf8' }))) {
    table.set(command.name, new Map(command.arguments.map((a) => [a.key, a.optional])));
  }
  return table;
}

// The source file and the CommandTable declaration in it, with `edit`
// applied to the file's text first when given.
function compile(edit) {
  const options = {
    strict: true,
    noEmit: true,
    skipLibCheck: true,
    target: ts.ScriptTarget.ES2022,
    module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.Bundler,
    types: [],
  };
  const host = ts.createCompilerHost(options);
  if (edit) {
    const getSourceFile = host.getSourceFile.bind(host);
    host.getSourceFile = (name, language, ...rest) =>
      resolve(name) === commandsFile
        ? ts.createSourceFile(name, edit(ts.sys.readFile(commandsFile)), language)
        : getSourceFile(name, language, ...rest);
  }
  const program = ts.createProgram([commandsFile], options, host);
  const source = program.getSourceFile(commandsFile);
  const table = source.statements.find((s) => ts.isInterfaceDeclaration(s) && s.name.text === 'CommandTable');
  if (!table) throw new Error(`${commandsFile} declares no interface CommandTable`);
  return { program, source, table };
}

// name -> Map(key -> optional), from each member `name: [Args, Answer]`.
function frontEndTable(edit) {
  const { program, table } = compile(edit);
  const checker = program.getTypeChecker();
  const commands = new Map();
  for (const member of table.members) {
    if (!ts.isPropertySignature(member) || !member.type || !ts.isTupleTypeNode(member.type)) {
      throw new Error(`CommandTable member ${member.getText()} is not "name: [Args, Answer]"`);
    }
    const args = checker.getTypeFromTypeNode(member.type.elements[0]);
    const keys = new Map();
    if (!(args.flags & ts.TypeFlags.Null)) {
      for (const key of checker.getPropertiesOfType(args)) {
        keys.set(key.name, (key.flags & ts.SymbolFlags.Optional) !== 0);
      }
    }
    commands.set(member.name.text, keys);
  }
  return commands;
}

function differences(back, front) {
  const found = [];
  for (const [name, keys] of back) {
    const theirs = front.get(name);
    if (!theirs) {
      found.push(`${name}: a back-end command that the front-end does not list`);
      continue;
    }
    for (const [key, optional] of keys) {
      if (!theirs.has(key)) found.push(`${name}: the back-end reads "${key}", which the front-end does not send`);
      else if (theirs.get(key) !== optional) {
        found.push(`${name}: "${key}" is ${optional ? 'optional' : 'required'} in the back-end but not in the front-end`);
      }
    }
    for (const key of theirs.keys()) {
      if (!keys.has(key)) found.push(`${name}: the front-end sends "${key}", which the back-end does not read`);
    }
  }
  for (const name of front.keys()) {
    if (!back.has(name)) found.push(`${name}: a front-end command that the back-end does not have`);
  }
  return found;
}

const back = backEndTable();

if (!selfTest) {
  const found = differences(back, frontEndTable());
  if (found.length > 0) {
    console.log(found.map((line) => `FAIL: ${line}`).join('\n'));
    process.exit(1);
  }
  console.log(`${back.size} commands agree`);
  process.exit(0);
}

// Edits of the front-end's file, placed by its syntax tree so that they keep
// applying as the file changes: on the first command whose arguments are
// written out as an object type, and on the first key written with "?".
const { source, table } = compile();
const literal = table.members.find((m) => ts.isTypeLiteralNode(m.type.elements[0]));
const firstKey = literal.type.elements[0].members[0];
const optionalKey = table.members
  .flatMap((m) => (ts.isTypeLiteralNode(m.type.elements[0]) ? m.type.elements[0].members : []))
  .find((k) => k.questionToken);
const text = source.text;
const replace = (node, by) => () => text.slice(0, node.getStart(source)) + by + text.slice(node.getEnd());
const insertBefore = (node, by) => () => text.slice(0, node.getStart(source)) + by + text.slice(node.getStart(source));
const sourceEdits = [
  ['a key renamed', replace(firstKey.name, `${firstKey.name.text}Renamed`)],
  ['a key removed', replace(firstKey, '')],
  ['a key added', insertBefore(firstKey, 'extraKey: string; ')],
  ['a key made required', replace(optionalKey.questionToken, '')],
  ['a command renamed', replace(literal.name, `${literal.name.text}_renamed`)],
  ['a command removed', replace(literal, '')],
];
const name = literal.name.text;
const key = firstKey.name.text;
const backEdits = [
  ['a back-end key renamed', (t) => t.set(name, new Map([...t.get(name)].map(([k, o]) => [k === key ? `${k}2` : k, o])))],
  ['a back-end command removed', (t) => t.delete(name)],
];

const failures = [];
if (differences(back, frontEndTable()).length > 0) failures.push('the tables as they stand do not agree');
for (const [what, edit] of sourceEdits) {
  if (differences(back, frontEndTable(edit)).length === 0) failures.push(`${what} in commands.ts went unnoticed`);
}
const front = frontEndTable();
for (const [what, edit] of backEdits) {
  const changed = new Map([...back].map(([n, keys]) => [n, new Map(keys)]));
  edit(changed);
  if (differences(changed, front).length === 0) failures.push(`${what} went unnoticed`);
}
if (failures.length > 0) {
  console.log(failures.map((line) => `FAIL: ${line}`).join('\n'));
  process.exit(1);
}
console.log(`${sourceEdits.length + backEdits.length} kinds of drift found`);
