#!/usr/bin/env python3
"""Makes the small CJK face of the language choice from the system's CJK face.

    make_start_cjk_face.py --texts FILE --own-face TTF [--own-face TTF ...]
        --face TTC --index N --family NAME --out OTF --licence TXT --ofl OFL.txt

The texts (UTF-8, one per line) are those a first start can show before a language
is chosen. Their characters that the app's own faces lack and the CJK face holds are
the ones a first start draws from the CJK face; the output holds only those glyphs,
as they are (outlines, hints, metrics, layout), under a family name of our own so
that neither fontconfig nor any other text takes it for the full face. The licence
file gets the face's copyright and trademark notices and the licence text.
"""

import argparse
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# English names kept from the face: copyright, style, version, trademark, maker,
# designers, description, addresses, licence and its address. Every name that calls
# the face by its family (ids 1, 3, 4, 6 and all localized records) is replaced.
KEPT_NAME_IDS = (0, 2, 5, 7, 8, 9, 10, 11, 12, 13, 14)
ENGLISH_US = 0x409


def codepoints_in(path):
    with open(path, encoding="utf-8") as texts:
        return {ord(ch) for ch in texts.read() if not ch.isspace()}


def cmap_of(path, index=-1):
    font = TTFont(path, fontNumber=index, lazy=True)
    return font, set(font.getBestCmap())


def needed_codepoints(texts_path, own_faces, face_cmap):
    # What every one of the app's own faces holds is drawn by them, never by a fallback.
    own = [cmap_of(path)[1] for path in own_faces]
    drawn_by_own = set.intersection(*own) if own else set()
    return sorted((codepoints_in(texts_path) - drawn_by_own) & face_cmap)


def rename(font, family):
    style = font["name"].getDebugName(2) or "Regular"
    postscript = (family + "-" + style).replace(" ", "")
    version = font["name"].getDebugName(5) or ""
    table = font["name"]
    kept = [
        record
        for record in table.names
        if record.nameID in KEPT_NAME_IDS and record.platformID == 3 and record.langID == ENGLISH_US
    ]
    table.names = kept
    for name_id, text in (
        (1, family),
        (3, version + ";" + postscript),
        (4, family + " " + style),
        (6, postscript),
    ):
        table.setName(text, name_id, 3, 1, ENGLISH_US)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FamilyName = family
        top.FullName = family + " " + style
    return postscript


def write_licence(path, original, family, ofl_path):
    names = original["name"]
    notices = [names.getDebugName(i) for i in (0, 7)]
    with open(ofl_path, encoding="utf-8") as ofl:
        licence = ofl.read()
    with open(path, "w", encoding="utf-8") as out:
        out.write(
            f"{family}: a subset of {names.getDebugName(4)} ({names.getDebugName(5)}), "
            "holding only the glyphs of the language choice, under another name.\n\n"
        )
        out.write("\n".join(n for n in notices if n) + "\n\n")
        out.write(licence)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--texts", required=True)
    parser.add_argument("--own-face", action="append", default=[])
    parser.add_argument("--face", required=True)
    parser.add_argument("--index", type=int, default=0)
    parser.add_argument("--family", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--licence", required=True)
    parser.add_argument("--ofl", required=True)
    args = parser.parse_args()

    original, face_cmap = cmap_of(args.face, args.index)
    codepoints = needed_codepoints(args.texts, args.own_face, face_cmap)

    # The face's own dates stay, so the same face always gives the same file.
    font = TTFont(args.face, fontNumber=args.index, recalcTimestamp=False)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=codepoints)
    subsetter.subset(font)
    postscript = rename(font, args.family)
    font.save(args.out)
    write_licence(args.licence, original, args.family, args.ofl)
    shown = "".join(chr(c) for c in codepoints)
    print(f"{postscript}: {len(codepoints)} characters ({shown}) from {args.face} #{args.index}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
