#!/usr/bin/env python3
"""Fails when the C++ sources await in one of the forms g++ 12 gets wrong.

    check_coroutine_traps.py <source dir>

With g++ 12 and QCoro 0.8, `co_return co_await x` and `if (!co_await x)` crashed at run time,
and a lambda or a braced list inside the awaited expression was destroyed twice or did not
compile. Each of them has a plain form: await into a named variable (or name the lambda or
the value) first, then return, test or pass that.
"""
import pathlib
import re
import sys

SCANNED = ("src", "platform", "tests", "bench")
SUFFIXES = {".cpp", ".h", ".hpp", ".cc"}

TOKEN = re.compile(r"[A-Za-z_]\w*|::|->|\S")
OPENING = {"(": ")", "[": "]", "{": "}"}
CLOSING = set(OPENING.values())
# A `[` after a name, `)` or `]` is a subscript; after anything else, or after one of the
# keywords below, it opens a lambda (or, doubled, an attribute).
BEFORE_SUBSCRIPT = re.compile(r"[A-Za-z_]\w*|\)|\]")
KEYWORDS_BEFORE_LAMBDA = {"co_await", "co_return", "co_yield", "return", "throw"}


def blank_literals_and_comments(text):
    """The text with comments and string or character literals turned into spaces; newlines
    stay, so offsets keep their line numbers."""
    out, i, n = [], 0, len(text)

    def blank(chunk):
        out.append(re.sub(r"[^\n]", " ", chunk))

    while i < n:
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            blank(text[i:end])
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            blank(text[i:end])
            i = end
        elif (raw := re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:])) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            closing = ")" + raw.group(1) + '"'
            end = text.find(closing, i + raw.end())
            end = n if end < 0 else end + len(closing)
            blank(text[i:end])
            i = end
        elif text[i] in "\"'":
            # A digit separator (1'000'000) is not a character literal; a prefix (u'/') is.
            if text[i] == "'" and re.search(r"(?<![\w.])\d[\w.']*$", text[max(0, i - 64):i]):
                out.append(" ")
                i += 1
                continue
            quote, j = text[i], i + 1
            while j < n and text[j] != quote and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(text[i:j + 1])
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def tokens_of(text):
    return [(m.group(), m.start()) for m in TOKEN.finditer(blank_literals_and_comments(text))]


def operand_end(tokens, start):
    """The index just past the awaited expression that begins at tokens[start] (`co_await`):
    it runs to the `;` or `,` at its own depth, or to a bracket that closes one opened before it."""
    depth, i = 0, start + 1
    while i < len(tokens):
        token = tokens[i][0]
        if token in OPENING:
            depth += 1
        elif token in CLOSING:
            if depth == 0:
                return i
            depth -= 1
        elif token in (";", ",") and depth == 0:
            return i
        i += 1
    return i


def temporary_in(tokens, start, end):
    """What of class type the awaited expression tokens[start:end] makes in place, or None."""
    for i in range(start + 1, end):
        token = tokens[i][0]
        if token == "{":
            return "a braced list"
        if token == "[":
            before = tokens[i - 1][0]
            if before in KEYWORDS_BEFORE_LAMBDA or not BEFORE_SUBSCRIPT.fullmatch(before):
                if not (i + 1 < end and tokens[i + 1][0] == "["):  # [[attribute]]
                    return "a lambda"
    return None


def traps_in(text):
    """(offset, what) for every trap in one source text."""
    tokens = tokens_of(text)
    found = []
    for i, (token, offset) in enumerate(tokens):
        if token != "co_await" or (i > 0 and tokens[i - 1][0] == "operator"):
            continue
        # The keyword or operator just before the await, over one opening parenthesis.
        before = tokens[i - 1][0] if i > 0 else ""
        if before == "(" and i > 1:
            before = tokens[i - 2][0]
        if before == "co_return":
            found.append((offset, "`co_return co_await`: await into a named variable, then co_return it"))
        elif before in ("!", "not"):
            found.append((offset, "a negated `co_await`: await into a named variable, then test it"))
        what = temporary_in(tokens, i, operand_end(tokens, i))
        if what:
            found.append((offset, f"{what} inside a `co_await` expression: name it first, then await"))
    return found


# How the reading itself is checked before the sources: a snippet and the traps it holds.
CASES = [
    ("co_return co_await fetch();", ["co_return"]),
    ("co_return\n    co_await fetch();", ["co_return"]),
    ("co_return (co_await fetch());", ["co_return"]),
    ("if (!co_await stored(x)) return;", ["negated"]),
    ("if (not (co_await stored(x))) return;", ["negated"]),
    ("auto v = co_await QtConcurrent::run([p] { return p->read(); });", ["lambda"]),
    ("auto v = co_await open(page, {}, kind);", ["braced list"]),
    ("auto v = co_await send(Headers{{a, b}});", ["braced list"]),
    ("const bool ok = co_await fetch(); co_return ok;", []),
    ("if (co_await stored(x)) {\n}", []),
    ("for (auto& row : co_await rows(list[0])) {\n}", []),
    ("auto [a, b] = co_await pair(); Headers h{{a, b}};", []),
    ("co_await client.get(base + u'/' + path); Item i{1'000};", []),
    ('co_await log("co_return co_await {" /* [x] { */); // co_return co_await f({})', []),
    ("Awaiter operator co_await() noexcept { return Awaiter{this}; }", []),
    ("[[nodiscard]] Task<> f() { co_await g(values[[]{ return 0; }()]); }", ["lambda"]),
]


def check_cases():
    """The snippets whose traps this reading misjudges."""
    wrong = []
    for snippet, expected in CASES:
        found = [what for _, what in traps_in(snippet)]
        if len(found) != len(expected) or not all(e in f for e, f in zip(expected, found)):
            wrong.append(f"{snippet!r}: expected {expected}, read {found}")
    return wrong


def main():
    source = pathlib.Path(sys.argv[1]).resolve()
    if wrong := check_cases():
        print("The check misreads its own cases:\n  " + "\n  ".join(wrong))
        sys.exit(1)
    failures, files = [], 0
    for top in SCANNED:
        for path in sorted((source / top).rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            files += 1
            text = path.read_text(encoding="utf-8", errors="replace")
            for offset, what in traps_in(text):
                line = text.count("\n", 0, offset) + 1
                failures.append(f"{path.relative_to(source)}:{line}: {what}")
    print(f"{files} C++ files read for the awaits g++ 12 gets wrong")
    if failures:
        print("\nAwaits to rewrite:")
        for failure in failures:
            print(f"  {failure}")
        sys.exit(1)


if __name__ == "__main__":
    main()
