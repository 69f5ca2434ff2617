"""The failures a package or program check has found, and how it reports them."""

import sys

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)


def finish(subject):
    """Prints every failure and a closing line; exits 1 if there was any."""
    for failure in failures:
        print("FAIL:", failure)
    print(f"{subject}: {'ok' if not failures else 'faulty'}")
    sys.exit(1 if failures else 0)
