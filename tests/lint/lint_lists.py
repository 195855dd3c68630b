"""The committed lists of the lint gates (files not checked yet, findings still to mend)
and the end of a gate's report."""
import sys


def read_entries(path):
    """The lines of a list, without comments ("# ...") and blank lines."""
    entries = []
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            entries.append(line)
    return entries


def finish(list_path, unused_entries, heading, failures):
    """Names the entries of the list that nothing needs now, then fails on the failures."""
    for entry in unused_entries:
        print(f"note: {entry} is no longer needed; take it out of {list_path.name}")
    if failures:
        print(f"\n{heading}")
        for failure in failures:
            print(f"  {failure}")
        sys.exit(1)
