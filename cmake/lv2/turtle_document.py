"""Reads and writes the Turtle of an LV2 bundle as subjects and their predicate-object lists,
keeping the statements' order, the prefixes and relative IRIs as written.

It covers the Turtle that plug-in bundles use: @prefix, IRIs, prefixed names, blank node
labels and [ ... ] property lists, strings with a datatype or a language, numbers and
booleans. Anything else (collections, long strings, @base) stops it with TurtleError rather
than being passed through half understood.
"""
import re

RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
RDF_TYPE = RDF + "type"
XSD = "http://www.w3.org/2001/XMLSchema#"

_TOKEN = re.compile(r"""
    (?P<space>\s+|\#[^\n]*)
  | (?P<iri><[^<>"{}|^`\\\s]*>)
  | (?P<string>"(?:[^"\\\n\r]|\\.)*")
  | (?P<number>[+-]?(?:\d*\.\d+(?:[eE][+-]?\d+)?|\d+[eE][+-]?\d+|\d+))
  | (?P<at>@[A-Za-z]+(?:-[A-Za-z0-9]+)*)
  | (?P<bnode>_:[A-Za-z0-9_](?:[A-Za-z0-9_.\-]*[A-Za-z0-9_\-])?)
  | (?P<pname>(?:[A-Za-z](?:[A-Za-z0-9_.\-]*[A-Za-z0-9_\-])?)?:(?:[A-Za-z0-9_:](?:[A-Za-z0-9_.:\-]*[A-Za-z0-9_:\-])?)?)
  | (?P<word>[A-Za-z]+)
  | (?P<punct>\^\^|[\[\],;.])
""", re.X)

_ESCAPES = {"t": "\t", "n": "\n", "r": "\r", "b": "\b", "f": "\f", '"': '"', "'": "'", "\\": "\\"}
_SIMPLE_LOCAL = re.compile(r"[A-Za-z_][A-Za-z0-9_\-]*\Z")
_NUMBER_TYPES = {XSD + "integer", XSD + "decimal", XSD + "double"}


class TurtleError(Exception):
    pass


class Term:
    """An IRI ('iri', as written when relative), a blank node label ('bnode') or a literal."""

    def __init__(self, kind, value, datatype="", lang=""):
        self.kind, self.value, self.datatype, self.lang = kind, value, datatype, lang

    @staticmethod
    def iri(value):
        return Term("iri", value)

    @staticmethod
    def integer(value):
        return Term("literal", str(value), XSD + "integer")

    @staticmethod
    def string(value):
        return Term("literal", value)

    def _key(self):
        return (self.kind, self.value, self.datatype, self.lang)

    def __eq__(self, other):
        return isinstance(other, Term) and self._key() == other._key()

    def __hash__(self):
        return hash(self._key())

    def __repr__(self):
        return "Term%r" % (self._key(),)


class Description:
    """A predicate-object list in its written order; objects are Terms or nested Descriptions."""

    def __init__(self):
        self.pairs = []

    def objects(self, predicate):
        return [o for p, objects in self.pairs if p == predicate for o in objects]

    def one(self, predicate):
        found = self.objects(predicate)
        return found[0] if len(found) == 1 else None

    def is_a(self, cls):
        return Term.iri(cls) in self.objects(Term.iri(RDF_TYPE))

    def add(self, predicate, obj):
        for p, objects in self.pairs:
            if p == predicate:
                objects.append(obj)
                return
        self.pairs.append((predicate, [obj]))

    def remove(self, predicate, obj=None):
        """Removes the predicate's objects (only `obj` when given); returns whether any went."""
        before = len(self.objects(predicate))
        kept = []
        for p, objects in self.pairs:
            if p == predicate:
                objects = [o for o in objects if obj is not None and o != obj]
            if objects:
                kept.append((p, objects))
        self.pairs = kept
        return len(self.objects(predicate)) != before

    def replace(self, predicate, obj):
        """Gives the predicate this one object, where it stood or at the end."""
        at = next((i for i, (p, _) in enumerate(self.pairs) if p == predicate), len(self.pairs))
        rest = [(p, objects) for p, objects in self.pairs[at:] if p != predicate]
        self.pairs = self.pairs[:at] + [(predicate, [obj])] + rest


class Document:
    def __init__(self):
        self.prefixes = []      # (name, namespace IRI), in written order
        self.statements = []    # (subject Term, Description)

    def describe(self, subject):
        """The subject's description. A subject described in several statements stops it: an
        edit of one of them would miss the others."""
        found = [d for s, d in self.statements if s == subject]
        if len(found) > 1:
            raise TurtleError("%s is described in %d statements" % (subject.value, len(found)))
        return found[0] if found else None

    def subjects_of_type(self, cls):
        return [(s, d) for s, d in self.statements if d.is_a(cls)]

    def ensure_prefix(self, name, namespace):
        if any(ns == namespace for _, ns in self.prefixes):
            return
        if any(n == name for n, _ in self.prefixes):
            raise TurtleError("the prefix %s: already stands for another namespace" % name)
        self.prefixes.append((name, namespace))


def parse(text, where="<turtle>"):
    return _Parser(text, where).document()


class _Parser:
    def __init__(self, text, where):
        self.where = where
        self.tokens = list(self._tokenize(text))
        self.pos = 0
        self.namespaces = {}

    def _tokenize(self, text):
        pos, line = 0, 1
        while pos < len(text):
            if text.startswith('"""', pos) or text.startswith("'", pos):
                raise TurtleError("%s:%d: long or single-quoted strings are not supported" % (self.where, line))
            match = _TOKEN.match(text, pos)
            if not match:
                raise TurtleError("%s:%d: unexpected %r" % (self.where, line, text[pos:pos + 20]))
            if match.lastgroup != "space":
                yield match.lastgroup, match.group(), line
            line += match.group().count("\n")
            pos = match.end()

    def fail(self, what):
        _, text, line = self.tokens[self.pos] if self.pos < len(self.tokens) else (None, "the end", "end")
        raise TurtleError("%s:%s: expected %s, found %r" % (self.where, line, what, text))

    def peek(self):
        return self.tokens[self.pos][:2] if self.pos < len(self.tokens) else (None, None)

    def take(self, kind, text=None):
        if self.peek()[0] != kind or (text is not None and self.peek()[1] != text):
            self.fail(text or kind)
        self.pos += 1
        return self.tokens[self.pos - 1][1]

    def accept(self, kind, text):
        if self.peek() == (kind, text):
            self.pos += 1
            return True
        return False

    def document(self):
        doc = Document()
        while self.pos < len(self.tokens):
            if self.accept("at", "@prefix"):
                name = self.take("pname")
                if not name.endswith(":") or name.count(":") != 1:
                    self.fail("a prefix name")
                namespace = self.take("iri")[1:-1]
                self.take("punct", ".")
                self.namespaces[name[:-1]] = namespace
                doc.prefixes.append((name[:-1], namespace))
                continue
            subject = self.term(("iri", "pname", "bnode"), "a subject")
            description = Description()
            self.predicate_objects(description)
            self.take("punct", ".")
            doc.statements.append((subject, description))
        return doc

    def predicate_objects(self, description):
        while True:
            if self.peek() == ("word", "a"):
                self.pos += 1
                predicate = Term.iri(RDF_TYPE)
            else:
                predicate = self.term(("iri", "pname"), "a predicate")
            description.pairs.append((predicate, [self.object()]))
            while self.accept("punct", ","):
                description.pairs[-1][1].append(self.object())
            if not self.accept("punct", ";"):
                return
            if self.peek() in (("punct", "."), ("punct", "]")):
                return

    def object(self):
        kind, text = self.peek()
        if (kind, text) == ("punct", "["):
            self.pos += 1
            nested = Description()
            if not self.accept("punct", "]"):
                self.predicate_objects(nested)
                self.take("punct", "]")
            return nested
        if kind == "string":
            self.pos += 1
            lexical = re.sub(r"\\(u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|.)", _unescape, text[1:-1])
            if self.peek()[0] == "at":
                return Term("literal", lexical, lang=self.take("at")[1:])
            if self.accept("punct", "^^"):
                return Term("literal", lexical, self.term(("iri", "pname"), "a datatype").value)
            return Term("literal", lexical)
        if kind == "number":
            self.pos += 1
            datatype = "double" if "e" in text.lower() else "decimal" if "." in text else "integer"
            return Term("literal", text, XSD + datatype)
        if kind == "word" and text in ("true", "false"):
            self.pos += 1
            return Term("literal", text, XSD + "boolean")
        return self.term(("iri", "pname", "bnode"), "an object")

    def term(self, kinds, what):
        kind, text = self.peek()
        if kind not in kinds:
            self.fail(what)
        self.pos += 1
        if kind == "iri":
            return Term.iri(text[1:-1])
        if kind == "bnode":
            return Term("bnode", text[2:])
        prefix, local = text.split(":", 1)
        if prefix not in self.namespaces:
            self.pos -= 1
            self.fail("a declared prefix")
        return Term.iri(self.namespaces[prefix] + local)


def _unescape(match):
    code = match.group(1)
    if code[0] in "uU" and len(code) > 1:
        return chr(int(code[1:], 16))
    if code not in _ESCAPES:
        raise TurtleError("unknown string escape \\%s" % code)
    return _ESCAPES[code]


def write(doc):
    width = max((len(name) for name, _ in doc.prefixes), default=0) + 1
    out = ["@prefix %s <%s> .\n" % ((name + ":").ljust(width), ns) for name, ns in doc.prefixes]
    for subject, description in doc.statements:
        out.append("\n%s\n%s .\n" % (_term(doc, subject), _description(doc, description, 1)))
    return "".join(out)


def _description(doc, description, depth):
    indent = "\t" * depth
    lines = []
    for predicate, objects in description.pairs:
        is_type = predicate == Term.iri(RDF_TYPE)
        verb = "a" if is_type else _term(doc, predicate)
        written = [_object(doc, o, depth) for o in objects]
        # Types and blank nodes run on, other lists go one object a line.
        if len(written) == 1 or is_type or isinstance(objects[0], Description):
            lines.append("%s%s %s" % (indent, verb, " , ".join(written)))
        else:
            lines.append("%s%s\n%s\t%s" % (indent, verb, indent, (" ,\n%s\t" % indent).join(written)))
    return " ;\n".join(lines)


def _object(doc, obj, depth):
    if isinstance(obj, Description):
        if not obj.pairs:
            return "[]"
        return "[\n%s\n%s]" % (_description(doc, obj, depth + 1), "\t" * depth)
    return _term(doc, obj)


def _term(doc, term):
    if term.kind == "bnode":
        return "_:" + term.value
    if term.kind == "iri":
        best = max(((name, ns) for name, ns in doc.prefixes
                    if term.value.startswith(ns) and _SIMPLE_LOCAL.match(term.value[len(ns):])),
                   key=lambda p: len(p[1]), default=None)
        return "%s:%s" % (best[0], term.value[len(best[1]):]) if best else "<%s>" % term.value
    if term.datatype in _NUMBER_TYPES or term.datatype == XSD + "boolean":
        return term.value
    quoted = '"%s"' % "".join(_escape(c) for c in term.value)
    if term.lang:
        return quoted + "@" + term.lang
    return quoted + ("^^" + _term(doc, Term.iri(term.datatype)) if term.datatype else "")


def _escape(c):
    return {"\\": "\\\\", '"': '\\"', "\n": "\\n", "\r": "\\r", "\t": "\\t"}.get(c, c)
