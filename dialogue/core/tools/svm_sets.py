#!/usr/bin/python3
"""Writes the labelled sets the classifier fixture's support-vector models are trained
on, and the test vectors, in libsvm's data format: binary features whose index is the
word's position in the shared word pool (svm_pool.txt), about ten vectors a class.

usage: svm_sets.py OUTPUT_DIR
writes <model>.train and <model>.test for the domain, dialog-act and mobile action
models, and pool.txt with the words.
"""
import os
import sys

WORDS = [
    "llamar/VB", "teléfono/NN", "contacto/NN", "número/NN", "alarma/NN", "despertar/VB",
    "mañana/NN", "hora/NN", "tiempo/NN", "lluvia/NN", "clima/NN", "temperatura/NN",
    "frío/NN", "calor/NN", "música/NN", "canción/NN", "reproducir/VB", "pista/NN",
    "álbum/NN", "artista/NN", "qué/WP", "cuál/WP", "dime/VB", "please/RB", "quiero/VB",
    "buscar/VB", "poner/VB", "hoy/NN", "ahora/RB", "volumen/NN",
]
NOISE = list(range(20, 30))

# Per model, the characteristic feature positions of each class (label = position).
MODELS = {
    "domain": [range(0, 8), range(8, 14), range(14, 20)],
    "dial_act": [[22, 23, 24, 25, 26], [20, 21, 7, 8], [27, 28, 29, 6]],
    "mobile": [[0, 1, 3], [4, 5, 6, 7], [2, 3, 25, 1]],
}


class Lcg:
    """A fixed generator, so the sets are the same on every machine."""

    def __init__(self, seed):
        self.state = seed

    def next(self, bound):
        self.state = (self.state * 1103515245 + 12345) % (1 << 31)
        return (self.state >> 8) % bound


def vector(rng, features, noise):
    chosen = set()
    features = list(features)
    for _ in range(2 + rng.next(2)):
        chosen.add(features[rng.next(len(features))])
    if noise and rng.next(2):
        chosen.add(NOISE[rng.next(len(NOISE))])
    return sorted(chosen)


def line(label, indexes):
    return " ".join([str(label)] + ["%d:1" % i for i in indexes]) + "\n"


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "pool.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(WORDS) + "\n")
    for seed, (name, classes) in enumerate(MODELS.items(), start=7):
        rng = Lcg(seed)
        with open(os.path.join(out, name + ".train"), "w") as f:
            for _ in range(10):
                for label, features in enumerate(classes):
                    f.write(line(label, vector(rng, features, True)))
        with open(os.path.join(out, name + ".test"), "w") as f:
            f.write(line(0, []))  # no feature: the biases decide
            for _ in range(4):
                for label, features in enumerate(classes):
                    f.write(line(label, vector(rng, features, True)))
            # words of two classes at once
            f.write(line(0, sorted(set(list(classes[0])[:2] + list(classes[1])[:2]))))


if __name__ == "__main__":
    main()
