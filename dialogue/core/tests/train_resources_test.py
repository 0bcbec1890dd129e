#!/usr/bin/python3
"""The pattern rows and expert keywords of the classifier database (train_resources.py):
a request of an application's own domain, said only inside that application, costs the
other experts none of their keywords, and still counts against its own."""
import os
import sys

sys.path.insert(0, sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tools"))
import train_resources  # noqa: E402


def samples(share_domain):
    said = [("mobile", "vc_sms_write", "sms.%d" % k, "manda un mensaje a %s" % name)
            for k, name in enumerate(("ana", "juan", "pedro", "maría"))]
    said += [(share_domain, "gallery_share_sms", "share.%d" % k, "manda %s por mensaje" % photo)
             for k, photo in enumerate(("esta foto", "la foto", "la imagen", "esta imagen"))]
    said += [("mobile", "vc_email_write", "mail.%d" % k, "escribe un correo a %s" % name)
             for k, name in enumerate(("ana", "juan", "pedro"))]
    return [({"domain": d, "action": a, "id": i, "text": t}, ["%s/W" % w for w in t.split()]) for d, a, i, t in said]


def keywords(rows, action):
    return {row[3] for row in rows if row[1] == action}


rows, weights = train_resources.pattern_rows(samples("gallery"), template_support=2)
assert "manda mensaje" in keywords(rows, "vc_sms_write"), keywords(rows, "vc_sms_write")
assert "manda por" in keywords(rows, "gallery_share_sms"), keywords(rows, "gallery_share_sms")
# The gallery's own keywords are judged against every request: "manda" is a message's too.
assert "manda" not in keywords(rows, "gallery_share_sms")
assert weights.get("mensaje/W") == {"sms": 1.0}, weights.get("mensaje/W")

# The same requests in a domain said anywhere take the pair from the message expert.
rows, weights = train_resources.pattern_rows(samples("sns"), template_support=2)
assert "manda mensaje" not in keywords(rows, "vc_sms_write"), keywords(rows, "vc_sms_write")
assert "mensaje/W" not in weights, weights.get("mensaje/W")
print("train resources: ok")
