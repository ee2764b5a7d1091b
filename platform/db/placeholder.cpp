// SQLite databases and table sources.
