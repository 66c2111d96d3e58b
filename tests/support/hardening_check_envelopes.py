#!/usr/bin/env python3
"""Checks a file of envelope lines with Python's own JSON reader.

Every line (each ending in a line feed) must be strict UTF-8 and one JSON
object with the envelope's members in order and of their types; duplicate
names, lone surrogates and the non-standard NaN/Infinity constants are
refused. Prints one
line per fault and exits 1 when there is any.
"""
import json
import sys

# The client writes answers up to 10,000 levels deep; Python's reader and the
# walk below take a level of recursion for each.
sys.setrecursionlimit(50000)


class Refused(Exception):
    pass


def no_duplicates(pairs):
    names = [name for name, _ in pairs]
    if len(names) != len(set(names)):
        raise Refused("duplicate member names %r" % names)
    return dict(pairs)


def no_constants(name):
    raise Refused("non-standard constant %s" % name)


def is_text(value):
    return isinstance(value, str)


def require_scalar_values(value):
    """Escapes may spell lone surrogates, which no UTF-8 text can hold."""
    if isinstance(value, str):
        value.encode("utf-8", "strict")
    elif isinstance(value, list):
        for item in value:
            require_scalar_values(item)
    elif isinstance(value, dict):
        for name, item in value.items():
            require_scalar_values(name)
            require_scalar_values(item)


def check_envelope(envelope):
    if not isinstance(envelope, dict):
        raise Refused("not an object")
    if list(envelope) != ["ok", "instructions", "data", "meta", "error"]:
        raise Refused("members %r" % list(envelope))
    if not isinstance(envelope["ok"], bool) or not is_text(envelope["instructions"]) or not envelope["instructions"]:
        raise Refused("ok or instructions")
    meta = envelope["meta"]
    if not isinstance(meta, dict) or list(meta)[:2] != ["command", "truncated"] or len(meta) > 3:
        raise Refused("meta %r" % meta)
    if not is_text(meta["command"]) or not isinstance(meta["truncated"], bool):
        raise Refused("meta types %r" % meta)
    if len(meta) == 3 and (list(meta)[2] != "request_id" or not is_text(meta["request_id"])):
        raise Refused("meta request_id %r" % meta)
    error = envelope["error"]
    if error is not None:
        if not isinstance(error, dict) or list(error)[:2] != ["code", "message"] or len(error) > 3:
            raise Refused("error %r" % error)
        if not all(is_text(v) for v in error.values()):
            raise Refused("error types %r" % error)
        if len(error) == 3 and list(error)[2] != "next_action":
            raise Refused("error next_action %r" % error)


def main():
    data = open(sys.argv[1], "rb").read()
    if not data.endswith(b"\n"):
        print("the last line has no line feed")
        return 1
    faults = 0
    for number, raw in enumerate(data[:-1].split(b"\n"), 1):
        try:
            text = raw.decode("utf-8", "strict")
            envelope = json.loads(text, object_pairs_hook=no_duplicates, parse_constant=no_constants)
            require_scalar_values(envelope)
            check_envelope(envelope)
        except (Refused, ValueError) as e:
            print("line %d: %s" % (number, e))
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
