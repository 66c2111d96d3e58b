#!/usr/bin/env python3
"""Checks that an abbreviation inside a name is written as a word (JsonValue,
apiUrl, deviceId), a rule clang-tidy's naming check cannot express.

Comments and strings are left out, and so are test names (suite and case),
which may read as prose; names of other libraries (libcurl, OpenSSL,
GoogleTest, SSE2 intrinsics, the C library) and macros written in capitals
are not ours to change."""
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TWO_CAPITALS = re.compile(r"[A-Z]{2}")
IDENTIFIER = re.compile(r"\b[A-Za-z_][A-Za-z0-9_]*\b")
LITERAL_OR_COMMENT = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
    re.S)
TEST_NAME = re.compile(r"\b(?:TEST|TEST_F|TEST_P|TYPED_TEST)\(\s*(\w+)\s*,\s*(\w+)\s*\)")
# Names other libraries chose.
FOREIGN = re.compile(
    r"^(CURL\w*|X509\w*|EVP_\w*|PEM_\w*|BIO\w*|SSL\w*|RSA\w*|BN_\w*|ASN1\w*|_mm_\w*|__m128i|"
    r"LLVMFuzzer\w*|FILE|DIR|SetUpTestSuite|TearDownTestSuite)$")


def names_against_rule(text):
    stripped = LITERAL_OR_COMMENT.sub(" ", text)
    prose = {name for pair in TEST_NAME.findall(stripped) for name in pair}
    for name in set(IDENTIFIER.findall(stripped)):
        if name in prose or name.startswith("__") or FOREIGN.match(name):
            continue
        if name.upper() == name:  # macros and C constants
            continue
        if TWO_CAPITALS.search(name):
            yield name


def main():
    files = subprocess.run(["git", "ls-files", "src", "tests", "fuzz", "bench"], cwd=ROOT, check=True,
                           capture_output=True, text=True).stdout.split()
    found = {}
    for f in files:
        if not re.search(r"\.(cpp|h|h\.in)$", f):
            continue
        for name in names_against_rule((ROOT / f).read_text(errors="replace")):
            found.setdefault(name, []).append(f)
    for name in sorted(found):
        print(f"{name}: {', '.join(sorted(found[name]))}")
    if found:
        print("acronyms: write an abbreviation inside a name as a word (JsonValue, apiUrl, deviceId)")
        return 1
    print("acronyms: every name writes its abbreviations as words")
    return 0


if __name__ == "__main__":
    sys.exit(main())
