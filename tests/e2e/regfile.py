"""Settings files in the .reg text format, read and written as a test sees them."""

import os
import re

REG_HEADER = "Windows Registry Editor Version 5.00"
_REG_NAME = r'"((?:[^"\\]|\\.)*)"'


def _reg_unquote(text):
    return re.sub(r"\\(.)", r"\1", text)


def _reg_quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def read_reg(path):
    """The keys of a .reg file as {key path: {value name: value}}: strings as str, dwords
    as signed int, other types as their text. None when there is no such file."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return None
    keys, key, pending = {}, None, ""
    for line in lines:
        line = pending + line.strip()
        pending = ""
        # Long hex values go on over several lines, each but the last ending in "\".
        if line.endswith("\\") and re.match(_REG_NAME + "=hex", line):
            pending = line[:-1]
            continue
        if line.startswith("[") and line.endswith("]"):
            key = keys.setdefault(line[1:-1], {})
            continue
        m = re.match(_REG_NAME + "=(.*)$", line)
        if not m or key is None:
            continue
        name, data = _reg_unquote(m.group(1)), m.group(2)
        if len(data) >= 2 and data.startswith('"') and data.endswith('"'):
            key[name] = _reg_unquote(data[1:-1])
        elif data.lower().startswith("dword:"):
            number = int(data[6:], 16)
            key[name] = number - (1 << 32) if number >= 1 << 31 else number
        else:
            key[name] = data
    return keys


def write_reg(path, keys):
    """Writes keys ({key path: {value name: str or int}}) as a .reg file the way
    registry exports write it; its folder is made, as the user's alone."""
    out = [REG_HEADER, ""]
    for key, values in keys.items():
        out.append(f"[{key}]")
        for name, value in values.items():
            data = (f"dword:{value & 0xFFFFFFFF:08x}" if isinstance(value, int)
                    else _reg_quote(value))
            out.append(f"{_reg_quote(name)}={data}")
        out.append("")
    os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))
