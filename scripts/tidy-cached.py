#!/usr/bin/env python3
"""Runs clang-tidy over every file of a build's compile_commands.json, but the
code that Qt's moc generates, JOBS files at once. A file that passed once is not
checked again while what clang-tidy would read is the same: the key is a hash of
the file's preprocessed text (comments kept, for NOLINT), its compile command,
.clang-tidy and the tool's version, with the checkout's and the build's folders
made relative so that every clone on the machine shares one cache. Only passes
are kept; a cold cache checks every file.

Usage: tidy-cached.py BUILD_DIR JOBS CACHE_DIR
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time

TIDY = "clang-tidy-14"
PREPROCESSOR = "clang++-14"
SKIPPED = re.compile(r"_autogen/")
# Passes not met for this long are dropped, which bounds the cache.
KEEP_SECONDS = 30 * 24 * 3600


def preprocessor_command(entry):
    """The file's own compile command, stopped after the preprocessor."""
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out = [PREPROCESSOR]
    skip_next = False
    for arg in args[1:]:
        if skip_next:
            skip_next = False
        elif arg == "-o":
            skip_next = True
        elif arg != "-c":
            out.append(arg)
    return out + ["-E", "-C", "-Wno-unknown-warning-option"]


class TidyCache:
    def __init__(self, source_dir, build_dir, cache_dir):
        self.source_dir = source_dir
        self.build_dir = build_dir
        self.cache_dir = cache_dir
        with open(os.path.join(source_dir, ".clang-tidy"), "rb") as config:
            tidy_config = config.read()
        version = subprocess.run([TIDY, "--version"], capture_output=True, check=True).stdout
        self.common = hashlib.sha256(version + tidy_config).digest()

    def relative(self, data):
        # The build folder lies inside the checkout: replace it first.
        return data.replace(self.build_dir.encode(), b"@BUILD@").replace(
            self.source_dir.encode(), b"@SOURCE@")

    def key(self, entry):
        """The file's key, or None when it cannot be preprocessed (then it is always checked)."""
        done = subprocess.run(preprocessor_command(entry), cwd=entry["directory"],
                              capture_output=True)
        if done.returncode != 0:
            return None
        digest = hashlib.sha256(self.common)
        digest.update(self.relative(entry.get("command", " ".join(entry.get("arguments", []))).encode()))
        digest.update(b"\0")
        digest.update(self.relative(done.stdout))
        return digest.hexdigest()

    def marker(self, key):
        return os.path.join(self.cache_dir, key[:2], key)

    def passed_before(self, key):
        path = self.marker(key)
        if not os.path.exists(path):
            return False
        os.utime(path)
        return True

    def remember_pass(self, key):
        path = self.marker(key)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb"):
            pass

    def prune(self):
        limit = time.time() - KEEP_SECONDS
        for folder, _, names in os.walk(self.cache_dir):
            for name in names:
                path = os.path.join(folder, name)
                if os.path.getmtime(path) < limit:
                    os.remove(path)


def check(cache, build_dir, entry):
    """(from cache, passed, output) of one file."""
    key = cache.key(entry)
    if key is not None and cache.passed_before(key):
        return True, True, ""
    done = subprocess.run([TIDY, "-p", build_dir, "-quiet", entry["file"]],
                          capture_output=True, text=True)
    passed = done.returncode == 0
    if passed and key is not None:
        cache.remember_pass(key)
    # clang-tidy counts the warnings of system headers it hid: noise.
    output = "".join(line for line in (done.stdout + done.stderr).splitlines(keepends=True)
                     if not re.match(r"\d+ warnings? generated\.$", line.strip()))
    return False, passed, output


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    build_dir = os.path.realpath(sys.argv[1])
    jobs = int(sys.argv[2])
    cache_dir = sys.argv[3]
    source_dir = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as commands:
        entries = [e for e in json.load(commands) if not SKIPPED.search(e["file"])]
    cache = TidyCache(source_dir, build_dir, cache_dir)
    cached = failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for entry, (from_cache, passed, output) in zip(
                entries, pool.map(lambda e: check(cache, build_dir, e), entries)):
            cached += from_cache
            if output:
                sys.stdout.write(output)
            if not passed:
                failed += 1
                print(f"clang-tidy failed: {entry['file']}", flush=True)
    cache.prune()
    print(f"clang-tidy: {len(entries)} files, {cached} passed before unchanged, "
          f"{len(entries) - cached} checked, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
