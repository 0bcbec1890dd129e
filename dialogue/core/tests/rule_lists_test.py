#!/usr/bin/python3
"""Checks the rule-list learner on a small corpus: filler words and a single template's
wording confirm nothing, an action takes its group's words, held-out templates are never
read, an action without a template takes its siblings' words; and the pattern-flag
expressions of phrasings match what the phrasings say, spaces dropped for Korean. Each
action of two or more templates holds one out by a mark, so the split is the sample's own."""
import contextlib
import os
import re
import sys
import tempfile

sys.path.insert(0, sys.argv[1])
import corpus  # noqa: E402
import rule_lists  # noqa: E402

@contextlib.contextmanager
def corpus_folder(text):
    """A corpus folder holding the text as its one file, and its training rows."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "sample.txt"), "w", encoding="utf-8") as f:
            f.write(text)
        yield folder, list(corpus.expand(folder, "train", 20))


SAMPLE = """
= pre
please
hey there

= app
calculator
camera

= contact
ana
david lee

> apps.one mobile vc_apps_run
({pre:-} |)open the {app:vc_apps}
> apps.two mobile vc_apps_run
({pre:-} |)launch {app:vc_apps}( now|)
> apps.held mobile vc_apps_run held
({pre:-} |)zap {app:vc_apps}

> write.one mobile vc_sms_write
({pre:-} |)text {contact:vc_contact} a message
> write.two mobile vc_sms_write
({pre:-} |)send a message to {contact:vc_contact}
> write.held mobile vc_sms_write held
({pre:-} |)zap {contact:vc_contact}

> read.one mobile vc_sms_search
({pre:-} |)read my inbox
> read.two mobile vc_sms_search
({pre:-} |)check the inbox
> read.held mobile vc_sms_search held
({pre:-} |)zap the inbox

> alarm.one mobile vc_alarm_add
({pre:-} |)wake me at seven
> alarm.two mobile vc_alarm_add
({pre:-} |)set an alarm for seven
> alarm.held mobile vc_alarm_add held
({pre:-} |)zap at seven

> chat.one chatting none
({pre:-} |)tell me a joke
"""

with corpus_folder(SAMPLE) as (folder, rows):
    common = rule_lists.common_words(folder, "en")
    lists = rule_lists.learn(rows, "en", common=common)
    fillers, _ = corpus.parse(folder)

assert {"please", "hey", "there"} <= common, common
accept = {action: set(words[2]) for action, words in lists.items()}
every = set().union(*accept.values())
assert not every & common, every & common                      # fillers confirm nothing
assert "zap" not in every, every                               # held-out templates unread
assert "vc_apps" in accept["vc_apps_run"], accept["vc_apps_run"]
assert not {"open", "launch"} & accept["vc_apps_run"]          # one template's wording
assert "inbox" in accept["vc_sms_search"], accept["vc_sms_search"]
assert "message" in accept["vc_sms_search"], accept["vc_sms_search"]  # its group's word
assert "message" not in accept["vc_alarm_add"]
assert "seven" in accept["vc_alarm_add"]

ids = {"vc_apps_run": 1501, "vc_sms_write": 1083, "vc_sms_search": 1082, "vc_alarm_add": 1001,
       "vc_alarm_delete": 1002, "vc_alarm_search": 1004}
records = {r[0]: r[1:] for r in rule_lists.table("es", lists, ids)}
assert set(records[1002][2]) == accept["vc_alarm_add"], records[1002]   # its siblings' words
assert records[1004] == records[1002]
assert records[1016][2][0] == "eliminar" and records[1016][3] == ["canción"]  # given in full
assert records[24005] == ([], [], [], [])                      # nothing to learn from

# A pattern-flag expression: every utterance of its phrasing matches, anchored.
phrasing = "({pre:-} |)text {contact:vc_contact} a message( now|)"
english = re.compile(rule_lists.expression(phrasing, fillers, True))
for text in ["text ana a message", "hey there text david lee a message now", "please text ana a message"]:
    assert english.match(text), (english.pattern, text)
for text in ["text ana", "text ana a message please", "so text ana a message"]:
    assert not english.match(text), (english.pattern, text)
korean = rule_lists.expression("{contact:vc_contact}(에게|한테) 전화 (좀 |)(해줘|해 줘)", fillers, False)
assert " " not in korean and korean.count("해줘") == 1, korean
assert re.match(korean, "엄마에게전화좀해줘") and not re.match(korean, "엄마에게문자해줘"), korean
try:
    rule_lists.expression("(" * 17 + "x" + ")" * 17, fillers, True)
    raise AssertionError("no depth limit")
except corpus.CorpusError:
    pass

# Korean: the candidates are stems inside the words a turn says outside its entities, so
# one stem confirms every ending and spacing; the endings most actions' requests share are
# fillers; the table is written in CP949.
KOREAN = """
= contact
엄마
김철수

= app
카메라

> sms.one mobile vc_sms_write
{contact:vc_contact}(에게|한테) 문자 (보내줘|보내 주세요)
> sms.two mobile vc_sms_write
{contact:vc_contact}(께|에게) 문자를 남겨 (줘|주세요)
> sms.held mobile vc_sms_write held
{contact:vc_contact}(께|에게) 쪽지 (보내줘|보내 주세요)
> call.one mobile vc_call_dial
{contact:vc_contact}(에게|한테) 전화 (해줘|해 주세요)
> call.two mobile vc_call_dial
{contact:vc_contact}(에게|한테) 전화를 걸어 (줘|주세요)
> apps.one mobile vc_apps_run
{app:vc_apps} (열어줘|실행해줘|실행해 주세요)
> alarm.one mobile vc_alarm_add
알람 (맞춰줘|맞춰 주세요|해줘)
"""
with corpus_folder(KOREAN) as (folder, rows):
    lists = rule_lists.learn(rows, "ko", common=rule_lists.common_words(folder, "ko"))
    ids = {"vc_sms_write": 1083, "vc_call_dial": 1011, "vc_apps_run": 1501, "vc_alarm_add": 1001}
    path = os.path.join(folder, "rules.inc")
    rule_lists.write(path, "ko", rule_lists.table("ko", lists, ids), "sample")
    with open(path, encoding="ascii") as f:
        written = f.read()
accept = {action: words[2] for action, words in lists.items()}
assert "문자" in accept["vc_sms_write"] and "vc_contact" in accept["vc_sms_write"], accept["vc_sms_write"]
assert "전화" in accept["vc_call_dial"] and "실행" in accept["vc_apps_run"], accept
every = set().union(*accept.values())
assert not {"엄마", "김철수", "카메라"} & every, every           # entity words confirm nothing
assert not {"쪽지"} & every, every                              # held-out templates unread
assert not {"주세", "세요", "주세요"} & every, every             # the endings of every request
assert not any(a != b and a in b for a in accept["vc_sms_write"] for b in accept["vc_sms_write"]), \
    accept["vc_sms_write"]                                      # a piece holding a listed one adds nothing
assert len(rule_lists.SLOTS["ko"]) == 66 and 25009 in rule_lists.SLOTS["ko"]
assert '"\\271\\256\\300\\332"' in written, written          # 문자 as its CP949 bytes

# A remote's records: the verbs every request says confirm nothing alone ("apaga todo" is
# not the television's); the device's names and a word that only the remote's turns say do.
REMOTE = """
= tv
la tele
el televisor

> tvoff.one pelkortv pelkortv_power_off
apaga {tv:-}( ya|)
> tvoff.two pelkortv pelkortv_power_off
(oye|bueno) apaga {tv:-}
> tvoff.held pelkortv pelkortv_power_off held
zap {tv:-}
> tvvol.one pelkortv pelkortv_volume_down
baja el volumen de {tv:-}
> tvvol.two pelkortv pelkortv_volume_down
(bájale|baja) el volumen a {tv:-}
> tvvol.held pelkortv pelkortv_volume_down held
zap el volumen
> lights.one mobile vc_setting_off
apaga (el wifi|la linterna)( ya|)
> lights.two mobile vc_setting_off
(puedes|podrías) apagar (el bluetooth|la radio)
> lights.held mobile vc_setting_off held
zap el wifi
> lightson.one mobile vc_setting_on
(prende|enciende) (el wifi|la linterna|el bluetooth|la radio)( ya|)
> lightson.two mobile vc_setting_on
(activa|pon) (el wifi|la linterna|el bluetooth|la radio)
> lightson.three mobile vc_setting_on
(quiero|necesito) (el wifi|la linterna|el bluetooth|la radio)
"""
with corpus_folder(REMOTE) as (folder, rows):
    devices = rule_lists.device_names(folder, "es")
    lists = rule_lists.learn(rows, "es", devices=devices)
assert set(devices) == {"pelkortv"}, devices
include, pattern, accept, _ = lists["pelkortv_power_off"]
assert accept[:2] == ["tele", "televisor"], accept              # not the articles
assert "apaga" not in accept and not include + pattern, lists["pelkortv_power_off"]
assert "volumen" in accept, accept
assert "zap" not in accept
assert "wifi" in lists["vc_setting_off"][2], lists["vc_setting_off"]   # the other groups keep theirs
# A given pattern word is looked for in the text as it is, accents and all.
lists["music_pause"] = ([], [], ["musica"], [])
records = {r[0]: r[1:] for r in rule_lists.table("es", lists, {"music_pause": 13004})}
assert records[13004][1] == ["canción", "música", "pista"] and records[13004][0] == ["pausar"], records[13004]
print("rule lists: ok")
