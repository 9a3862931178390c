#!/usr/bin/env python3
"""Writes the seed corpus of settings files for the settings fuzz target.

Run from anywhere: python3 fuzz/make_settings_corpus.py. Small pages keep each file about
1.5 KB; the files are committed, so this is only needed to change them.
"""
import os
import sqlite3

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "settings")
OURS = "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)"
ROWS = "INSERT INTO settings VALUES('money', 100), ('food4', 1), ('firstTime', 1), ('currentmain', 1)"


def make(name, *sql, encoding=None):
    path = os.path.join(OUT, name)
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("PRAGMA page_size = 512")
    if encoding:
        db.execute(f"PRAGMA encoding = '{encoding}'")
    for s in sql:
        db.executescript(s)
    db.commit()
    db.close()
    with open(path, "rb") as f:
        return f.read()


def main():
    os.makedirs(OUT, exist_ok=True)
    good = make("good.db", OURS, ROWS)
    make("odd_values.db", "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER)",
         "INSERT INTO settings VALUES('money', 99999999999), ('debt', -99999999999), ('name', 'tom'),"
         "('half', 1.5), ('none', NULL), (NULL, 3), (x'6d6f6e6579', 4)")
    make("wrong_schema.db", "CREATE TABLE settings(key, value)",
         "INSERT INTO settings VALUES('money', 201), ('money', 301)")
    make("view.db", "CREATE TABLE t(key TEXT PRIMARY KEY, value INTEGER)",
         "CREATE VIEW settings AS SELECT * FROM t")
    make("nocase_key.db", "CREATE TABLE settings(key TEXT COLLATE NOCASE PRIMARY KEY, value INTEGER)",
         "INSERT INTO settings VALUES('Money', 5)")
    make("check_refuses.db", "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER CHECK(value < 10))",
         "INSERT INTO settings VALUES('money', 5)")
    make("without_rowid.db", "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID", ROWS)
    make("utf16.db", OURS, ROWS, encoding="UTF-16le")
    with open(os.path.join(OUT, "truncated.db"), "wb") as f:
        f.write(good[: len(good) // 2 + 100])
    damaged = bytearray(good)
    damaged[512:712] = bytes((i * 37 + 11) % 256 for i in range(200))  # page 2, the table
    with open(os.path.join(OUT, "damaged_page.db"), "wb") as f:
        f.write(damaged)
    with open(os.path.join(OUT, "not_a_database.db"), "wb") as f:
        f.write(b"money=100\nfood4=1\n" * 20)
    with open(os.path.join(OUT, "empty.db"), "wb") as f:
        pass


if __name__ == "__main__":
    main()
