#!/usr/bin/env python3
"""Big5 test data made by an encoder that is not ours: Python's cp950 codec (and glibc iconv).

Run from this folder: python3 make-big5-samples.py
- big5-sample.bin / .txt: a gateway-style message with standard Big5, ETEN extensions
  (kana, Cyrillic, enclosed numbers: C6A1-C7FC) and the code page 950 additions (F9D6-F9FE).
- big5-eten-region.bin / .txt: every pair C6A1-C7FE that cp950 decodes, in order.
- big5-iconv.bin: "中文訊息碁" from `iconv -f UTF-8 -t BIG5`.
"""
import subprocess

sample = "中文訊息：ヾゝゞ々ぁアヶДЁя①⑽碁銹裏墻恒粧嫺╔═▓ ok"
with open("big5-sample.bin", "wb") as f:
    f.write(sample.encode("cp950"))
with open("big5-sample.txt", "w", encoding="utf-8") as f:
    f.write(sample)

region = []
for lead in (0xC6, 0xC7):
    for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
        if (lead << 8 | trail) < 0xC6A1:
            continue
        try:
            region.append(bytes([lead, trail]).decode("cp950"))
        except UnicodeDecodeError:
            pass
region = "".join(region)
with open("big5-eten-region.bin", "wb") as f:
    f.write(region.encode("cp950"))
with open("big5-eten-region.txt", "w", encoding="utf-8") as f:
    f.write(region)

with open("big5-iconv.bin", "wb") as f:
    f.write(subprocess.run(["iconv", "-f", "UTF-8", "-t", "BIG5"], input="中文訊息碁".encode(),
                           capture_output=True, check=True).stdout)
