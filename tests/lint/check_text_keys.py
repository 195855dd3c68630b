#!/usr/bin/env python3
"""Fails when a QML view asks for a text key that the English table does not have.

    check_text_keys.py <source dir>

Views look texts up by name, Texts.text("key"); a key renamed or removed in the table
would show as a blank text at run time, and qmllint cannot see it in a string.
"""
import importlib.util
import pathlib
import re
import sys

CALL = re.compile(r"""\bTexts\.text\(\s*(["'])([A-Za-z0-9_]+)\1""")


def table_keys(source):
    """The keys of the English table, read as the AppStrings generator reads them."""
    path = source / "src/i18n/tools/generate_app_strings.py"
    spec = importlib.util.spec_from_file_location("generate_app_strings", path)
    generator = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(generator)
    return {row[0] for row in generator.read_rows(source / "src/i18n/MessagesEn.cpp")}


def main():
    source = pathlib.Path(sys.argv[1]).resolve()
    keys = table_keys(source)
    unknown, calls = [], 0
    for view in sorted((source / "src").rglob("*.qml")):
        for number, line in enumerate(view.read_text(encoding="utf-8").splitlines(), 1):
            for match in CALL.finditer(line):
                calls += 1
                if match.group(2) not in keys:
                    unknown.append(f"{view.relative_to(source)}:{number}: no text \"{match.group(2)}\"")
    print(f"{calls} text lookups by name in the views, {len(keys)} keys in the English table")
    if unknown:
        print("\n".join(["", "Keys missing from src/i18n/MessagesEn.cpp:"] + [f"  {u}" for u in unknown]))
        sys.exit(1)


if __name__ == "__main__":
    main()
