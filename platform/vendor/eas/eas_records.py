#!/usr/bin/env python3
"""One table of the ActiveSync engine's records (records.table) makes the record structs
both the engine and the e-mail bridge include, the bridge's new_/delete_/_set/_get natives
and their Java declarations, so a field cannot differ between them.

    eas_records.py header TABLE OUT.h
    eas_records.py natives TABLE OUT.cpp
    eas_records.py java TABLE TEMPLATE.java OUT.java   (replaces the line @RECORD_NATIVES@)
    eas_records.py javatest TABLE OUT.java             (the round trip of every field)
"""
import sys

PREFIXES = [("pc", "text"), ("pst", "pointer"), ("pv", "pointer"), ("ul", "u32"), ("ui", "u32"),
            ("en", "i32"), ("e", "i32"), ("n", "i32"), ("b", "i32")]
C_TYPES = {"text": "char*", "pointer": "void*", "u32": "uint32_t", "i32": "int32_t"}
JNI = {"text": ("jstring", "String"), "pointer": ("jlong", "long"), "u32": ("jlong", "long"),
       "i32": ("jint", "int")}
JNI_PREFIX = "Java_com_qze_email_jni_eas_EmailEASJNI_"
# Deletes that take a null handle silently.
QUIET_DELETE = {"stOofMsgToExternalKnown_t", "stOofMsgToExternalUnknown_t"}


class Field:
    def __init__(self, words):
        self.name = words[0]
        flags = set(w for w in words[1:] if "=" not in w)
        opts = dict(w.split("=", 1) for w in words[1:] if "=" in w)
        self.unused = self.name == "-"
        self.set_only = "set-only" in flags
        self.get_only = "get-only" in flags
        self.utf8 = "utf8" in flags
        self.by_hand = "by-hand" in flags
        self.alias_of = opts.get("alias-of")
        self.kind = None
        if not self.unused:
            for prefix, kind in PREFIXES:
                if self.name.startswith(prefix):
                    self.kind = kind
                    break
            if self.kind is None:
                sys.exit("field %s: no type prefix" % self.name)


class Record:
    def __init__(self, words):
        self.name, self.size, self.mode = words[1], int(words[2]), words[3]
        self.new = "nonew" not in words[4:]
        self.fields = []


def read(path):
    records = []
    for line in open(path, encoding="utf-8"):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        if words[0] == "record":
            records.append(Record(words))
        else:
            records[-1].fields.append(Field(words))
    for r in records:
        words = sum(1 for f in r.fields if f.alias_of is None)
        if words * 4 != r.size:
            sys.exit("record %s: %d words for %d bytes" % (r.name, words, r.size))
    return records


def mangle(name):
    return JNI_PREFIX + name.replace("_", "_1")


def header(records, out):
    lines = ["// Made by eas_records.py from records.table: edit the table, not this file.",
             "#pragma once", "", "#include <stdint.h>", ""]
    for r in records:
        lines.append("struct %s {" % r.name)
        aliases = {f.alias_of: f for f in r.fields if f.alias_of}
        unused = 0
        for f in r.fields:
            if f.alias_of:
                continue
            if f.unused:
                lines.append("    int32_t unused%d;" % unused)
                unused += 1
            elif f.name in aliases:
                a = aliases[f.name]
                # The engine reads one word two ways; a pointer here is wider than the word.
                lines.append("    union {")
                lines.append("        %s %s;" % (C_TYPES[f.kind], f.name))
                lines.append("        %s %s;" % (C_TYPES[a.kind], a.name))
                lines.append("    };")
            else:
                lines.append("    %s %s;" % (C_TYPES[f.kind], f.name))
        lines.append("};")
        lines.append("")
    open(out, "w", encoding="utf-8").write("\n".join(lines))


def natives(records, out):
    o = ["// Made by eas_records.py from records.table: edit the table, not this file.",
         "// new_ zero-fills, delete_ frees, a text setter stores its own copy of the text.",
         '#include "eas_record_access.h"', ""]
    for r in records:
        R = r.name
        if r.new:
            o += ["extern \"C\" JNIEXPORT jlong JNICALL %s(JNIEnv*, jclass) {" % mangle("new_" + R),
                  "    return EasNewRecord(sizeof(%s));" % R, "}", ""]
        o += ["extern \"C\" JNIEXPORT void JNICALL %s(JNIEnv*, jclass, jlong jarg1) {" % mangle("delete_" + R)]
        if R in QUIET_DELETE:
            o += ["    if (jarg1 == 0) return;"]
        else:
            o += ["    if (EasNullHandle(jarg1, \"delete_%s\")) return;" % R]
        if R == "stEASResponseData_t":
            o += ["    free(EasRecord<%s>(jarg1)->pcAttachFileName);" % R]
        o += ["    free(EasRecord<%s>(jarg1));" % R, "}", ""]
        for f in r.fields:
            if f.unused or f.by_hand:
                continue
            jtype = JNI[f.kind][0]
            fn = "%s_%s" % (R, f.name)
            if r.mode == "getset" and not f.get_only:
                o += ["extern \"C\" JNIEXPORT void JNICALL %s(JNIEnv* env, jclass, jlong jarg1, jobject, %s jarg2) {"
                      % (mangle(fn + "_set"), jtype)]
                o += ["    if (EasNullHandle(jarg1, \"%s_set\")) return;" % fn]
                field = "EasRecord<%s>(jarg1)->%s" % (R, f.name)
                if f.kind == "text":
                    how = "EasText::kTrueUtf8" if f.utf8 else "EasText::kModifiedUtf8"
                    failure = '"arg2 is null.\\n"' if f.name == "pcDisplayName" else "nullptr"
                    o += ["    EasSetText(env, &%s, jarg2, %s, \"%s_set\", %s);" % (field, how, fn, failure)]
                else:
                    o += ["    (void)env;"]
                    if f.name == "ulItemOpAttchmntSize":
                        o += ["    if (jarg2 == 0) {",
                              "        EasLog(\"%s_set\", \"jarg2 is null.\\n\");" % fn,
                              "        return;", "    }"]
                    if f.kind == "pointer":
                        # The whole address: its low half alone would be another pointer here.
                        o += ["    %s = reinterpret_cast<void*>(static_cast<intptr_t>(jarg2));" % field]
                    elif f.kind == "u32":
                        o += ["    %s = static_cast<uint32_t>(jarg2);" % field]
                    else:
                        o += ["    %s = jarg2;" % field]
                o += ["}", ""]
            if not f.set_only:
                o += ["extern \"C\" JNIEXPORT %s JNICALL %s(JNIEnv* env, jclass, jlong jarg1, jobject) {"
                      % (jtype, mangle(fn + "_get"))]
                zero = "nullptr" if f.kind == "text" else "0"
                o += ["    if (EasNullHandle(jarg1, \"%s_get\")) return %s;" % (fn, zero)]
                field = "EasRecord<%s>(jarg1)->%s" % (R, f.name)
                if f.kind == "text":
                    o += ["    return EasJavaString(env, %s);" % field]
                else:
                    o += ["    (void)env;"]
                    if f.kind == "pointer":
                        o += ["    return static_cast<jlong>(reinterpret_cast<intptr_t>(%s));" % field]
                    else:
                        o += ["    return %s;" % field]
                o += ["}", ""]
    open(out, "w", encoding="utf-8").write("\n".join(o))


def java(records, template, out):
    decl = []
    for r in records:
        R = r.name
        if r.new:
            decl.append("    public final static native long new_%s();" % R)
        decl.append("    public final static native void delete_%s(long jarg1);" % R)
        for f in r.fields:
            if f.unused or f.by_hand:
                continue
            jtype = JNI[f.kind][1]
            if r.mode == "getset" and not f.get_only:
                decl.append("    public final static native void %s_%s_set(long jarg1, Object jarg1_, %s jarg2);"
                            % (R, f.name, jtype))
            if not f.set_only:
                decl.append("    public final static native %s %s_%s_get(long jarg1, Object jarg1_);"
                            % (jtype, R, f.name))
    text = open(template, encoding="utf-8").read().replace("@RECORD_NATIVES@\n", "\n".join(decl) + "\n")
    open(out, "w", encoding="utf-8").write(text)


def java_test(records, out):
    """A test that sets every settable field to its own value and reads every field back:
    a getter reading another field's word, or a setter writing one, shows up."""
    o = ["// Made by eas_records.py from records.table: edit the table, not this file.",
         "package eastest;", "", "import com.qze.email.jni.eas.EmailEASJNI;", "",
         "final class RecordRoundTrip {", "    private RecordRoundTrip() {}", "",
         "    /** The names of the fields that read back wrong; empty when all agree. */",
         "    static java.util.List<String> run() {",
         "        java.util.List<String> wrong = new java.util.ArrayList<>();"]
    for r in records:
        if not r.new:
            continue
        R = r.name
        o.append("        {")
        o.append("            long h = EmailEASJNI.new_%s();" % R)
        values = {}
        for i, f in enumerate(r.fields):
            if f.unused or f.by_hand:
                continue
            if f.kind == "text":
                v = '"%s-%d"' % (f.name, i)
            elif f.kind == "i32":
                v = str(1000 + i)
            elif f.kind == "u32":
                v = "%dL" % (0x80000000 + i)   # above int range: kept as unsigned
            else:
                v = "0x7f%02x00001000L" % i     # an address wider than 32 bits
            values[f.name] = v
        settable = [f for f in r.fields if not f.unused and not f.by_hand and r.mode == "getset" and not f.get_only]
        for f in settable:
            o.append("            EmailEASJNI.%s_%s_set(h, null, %s);" % (R, f.name, values[f.name]))
        for f in r.fields:
            if f.unused or f.by_hand or f.set_only or f.alias_of:
                continue
            want = values[f.name] if f in settable else ("null" if f.kind == "text" else "0")
            getter = "EmailEASJNI.%s_%s_get(h, null)" % (R, f.name)
            test = ("java.util.Objects.equals(%s, %s)" if f.kind == "text" else "%s == %s") % (getter, want)
            o.append('            if (!(%s)) wrong.add("%s.%s");' % (test, R, f.name))
        o.append("            EmailEASJNI.delete_%s(h);" % R)
        o.append("        }")
    o += ["        return wrong;", "    }", "}", ""]
    open(out, "w", encoding="utf-8").write("\n".join(o))


if __name__ == "__main__":
    mode, table = sys.argv[1], read(sys.argv[2])
    if mode == "header":
        header(table, sys.argv[3])
    elif mode == "natives":
        natives(table, sys.argv[3])
    elif mode == "javatest":
        java_test(table, sys.argv[3])
    elif mode == "java":
        java(table, sys.argv[3], sys.argv[4])
    else:
        sys.exit("unknown mode " + mode)
