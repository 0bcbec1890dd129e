#!/usr/bin/python3
"""The Korean held-out turns for KoTurns and the bag-of-words baseline beside them.

usage: ko_prepare.py CORPUS_DIR ACTION_ROWS OUT_DIR TRAIN_SIZE
Writes OUT_DIR/turns.tsv (the held-out utterances with the engine's domain and main
action ids, and the action the task manager answers it with), OUT_DIR/contacts.txt (the phone's contacts, the contact filler list) and
prints the baseline's intent accuracy: a multinomial naive Bayes over eojeol and
syllable bigrams, trained on the training split of the same corpus, TRAIN_SIZE utterances
a template as the engine's classifiers were.
"""
import collections
import math
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../dialogue/core/tools"))
import corpus  # noqa: E402

# What the task manager makes of an understood action before the app sees it: news is
# read as a web search in the news category, the call log opens its application, and a
# delete is the list it deletes from (the alarms' off, the memo and schedule searches).
TASK_ANSWER = {"news_search_news": "web_search", "news_search_category": "web_search",
               "vc_call_history_search": "vc_apps_run", "vc_alarm_delete": "vc_alarm_off",
               "vc_memo_delete": "vc_memo_search", "vc_schedule_delete": "vc_schedule_search",
               "gallery_share_sms": "vc_sms_write", "gallery_share_social": "sns_update",
               "browser_share_sms": "vc_sms_write", "browser_share_social": "sns_update"}
# A share is said inside the gallery or the browser (KoTurns sets the application), where
# it becomes a message with the picture or the page attached, or a post on the network
# the share names.
SHARED_TO = {"gallery_share_media": "sns_engine", "browser_share_media": "sns_engine"}
DOMAINS = {"unknown": 1, "websearch": 2, "chatting": 3, "mobile": 4, "weather": 5, "news": 6,
           "direction": 13, "local": 9, "music": 14, "yesno": 16, "help": 18, "gallery": 21, "browser": 22,
           "sns": 24, "pelkortv": 27, "pelkorac": 28}


def action_ids(rows_file):
    ids = {}
    for line in open(rows_file, encoding="utf-8"):
        m = re.match(r'MAIN_ACTION\((\d+), (\d+), \d+, \d+, "([^"]+)"', line)
        if m:
            ids.setdefault(m.group(3), int(m.group(2)))
    ids["chatting"] = 0
    return ids


def features(text):
    words = text.split()
    out = ["w:" + w for w in words]
    joined = "^" + text.replace(" ", "") + "$"
    out += ["b:" + joined[i:i + 2] for i in range(len(joined) - 1)]
    return out


class NaiveBayes:
    def __init__(self, rows):
        self.counts = collections.defaultdict(collections.Counter)
        self.priors = collections.Counter()
        self.vocabulary = set()
        for row in rows:
            label = row["action"]
            self.priors[label] += 1
            for f in features(row["text"]):
                self.counts[label][f] += 1
                self.vocabulary.add(f)
        self.totals = {label: sum(c.values()) for label, c in self.counts.items()}
        self.n = sum(self.priors.values())

    def predict(self, text):
        v = len(self.vocabulary)
        best, best_score = None, -math.inf
        for label, prior in self.priors.items():
            score = math.log(prior / self.n)
            counts, total = self.counts[label], self.totals[label]
            for f in features(text):
                score += math.log((counts[f] + 1) / (total + v))
            if score > best_score:
                best, best_score = label, score
        return best


def main():
    folder, rows_file, out, size = sys.argv[1:5]
    ids = action_ids(rows_file)
    train = list(corpus.expand(folder, "train", int(size)))
    test = list(corpus.expand(folder, "test"))
    fillers, _ = corpus.parse(folder)
    with open(os.path.join(out, "contacts.txt"), "w", encoding="utf-8") as f:
        for text, _ in fillers["contact"]:
            f.write(text + "\n")
    with open(os.path.join(out, "turns.tsv"), "w", encoding="utf-8") as f:
        for row in test:
            entities = ["%s=%s=%s" % (SHARED_TO.get(e["type"], e["type"]), e["text"], e["value"])
                        for e in row["entities"]]
            answer = ids[TASK_ANSWER.get(row["action"], row["action"])]
            f.write("\t".join([row["id"], str(DOMAINS[row["domain"]]), str(ids[row["action"]]), str(answer),
                               row["text"]] + entities) + "\n")
    model = NaiveBayes(train)
    right = sum(model.predict(row["text"]) == row["action"] for row in test)
    print("BASELINE\t%d\t%d\t%d" % (len(train), len(test), right))


if __name__ == "__main__":
    main()
