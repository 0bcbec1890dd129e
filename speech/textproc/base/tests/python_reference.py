# Reference answers from Python for the library's tests. Each input line is a request:
#   u8 <hex bytes>           -> offset of the first invalid byte under strict UTF-8, or -1
#   f <decimals> <float>     -> '%.<decimals>f' of the value (given exactly, as float.hex)
import sys

for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    if parts[0] == "u8":
        data = bytes.fromhex(parts[1]) if len(parts) > 1 else b""
        try:
            data.decode("utf-8", "strict")
            print(-1)
        except UnicodeDecodeError as e:
            print(e.start)
    elif parts[0] == "f":
        print("%.*f" % (int(parts[1]), float.fromhex(parts[2])))
