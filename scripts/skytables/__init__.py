"""Builds the sky catalogue tables that the engine embeds from the sky data of Debian's kstars-data and
stellarium-data packages (see scripts/generate-sky-tables)."""
