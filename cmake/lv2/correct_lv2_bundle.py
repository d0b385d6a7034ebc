#!/usr/bin/env python3
"""Corrects the Turtle that JUCE 7.0.5 writes into an LV2 bundle, in place:

- audio ports are named after their port group and channel ("Main L") instead of
  "Audio Out 1"; their symbols, which hosts keep in saved sessions, stay;
- switches and choices are typed the way LV2 describes parameters: lv2:portProperty applies
  to ports only, so a switch gets rdfs:range atom:Bool and a choice rdfs:range atom:Int with
  its scale points at the plain values that patch:Set carries (JUCE writes them normalised);
- the rest of what lv2_validate rejects: the plug-in is a doap:Project (it has a maintainer
  and releases), the UI's noUserResize is a feature and opts:interface extension data, and
  the preset's state key is a declared property.

Running it again changes nothing. It stops with an error when the bundle is not laid out as
JUCE writes it, so that a new JUCE cannot slip past it unnoticed.
Usage: correct_lv2_bundle.py <bundle folder>
"""
import os
import sys

# The build runs this from the source tree, which it leaves as it was: no __pycache__.
sys.dont_write_bytecode = True
from turtle_document import RDF, RDF_TYPE, Description, Document, Term, TurtleError, parse, write

LV2 = "http://lv2plug.in/ns/lv2core#"
ATOM = "http://lv2plug.in/ns/ext/atom#"
DOAP = "http://usefulinc.com/ns/doap#"
OPTS = "http://lv2plug.in/ns/ext/options#"
PG = "http://lv2plug.in/ns/ext/port-groups#"
PSET = "http://lv2plug.in/ns/ext/presets#"
RDFS = "http://www.w3.org/2000/01/rdf-schema#"
STATE = "http://lv2plug.in/ns/ext/state#"
UI = "http://lv2plug.in/ns/extensions/ui#"

CHANNEL_SUFFIXES = {PG + "left": "L", PG + "right": "R", PG + "center": "C"}


class BundleError(Exception):
    pass


def iri(value):
    return Term.iri(value)


def number(term, what):
    if not isinstance(term, Term) or term.kind != "literal":
        raise BundleError("%s is not a number" % what)
    try:
        return float(term.value)
    except ValueError:
        raise BundleError("%s is not a number: %r" % (what, term.value)) from None


def the_plugin(dsp: Document):
    with_ports = [(s, d) for s, d in dsp.statements if d.objects(iri(LV2 + "port"))]
    if len(with_ports) != 1:
        raise BundleError("dsp.ttl: expected one plug-in with ports, found %d" % len(with_ports))
    return with_ports[0][1]


def name_audio_ports(dsp: Document, plugin):
    audio = [p for p in plugin.objects(iri(LV2 + "port")) if not isinstance(p, Term) and p.is_a(LV2 + "AudioPort")]
    groups = {}
    for port in audio:
        group = port.one(iri(PG + "group"))
        if group is None:
            raise BundleError("dsp.ttl: audio port %s has no port group" % port.one(iri(LV2 + "symbol")))
        groups.setdefault(group, []).append(port)
    for group, ports in groups.items():
        description = dsp.describe(group)
        group_name = description.one(iri(LV2 + "name")) if description else None
        if group_name is None:
            raise BundleError("dsp.ttl: port group %s has no name" % group.value)
        for port in ports:
            name = group_name.value
            if len(ports) > 1:
                designation = port.one(iri(LV2 + "designation"))
                if designation is None or designation.value not in CHANNEL_SUFFIXES:
                    raise BundleError("dsp.ttl: no channel name for port %s (designation %s)"
                                      % (port.one(iri(LV2 + "symbol")), designation and designation.value))
                name += " " + CHANNEL_SUFFIXES[designation.value]
            port.replace(iri(LV2 + "name"), Term.string(name))


def type_switches_and_choices(dsp: Document):
    parameters = dsp.subjects_of_type(LV2 + "Parameter")
    if not parameters:
        raise BundleError("dsp.ttl: no lv2:Parameter")
    toggled, enumeration = iri(LV2 + "toggled"), iri(LV2 + "enumeration")
    for subject, parameter in parameters:
        properties = set(parameter.objects(iri(LV2 + "portProperty")))
        if not properties:
            continue
        if not properties <= {toggled, enumeration} or parameter.one(iri(RDFS + "range")) != iri(ATOM + "Float"):
            raise BundleError("dsp.ttl: %s is not a switch or choice as JUCE writes them" % subject.value)
        parameter.remove(iri(LV2 + "portProperty"))
        if toggled in properties:
            parameter.replace(iri(RDFS + "range"), iri(ATOM + "Bool"))
            parameter.remove(iri(LV2 + "scalePoint"))
        else:
            parameter.replace(iri(RDFS + "range"), iri(ATOM + "Int"))
            plain_scale_points(subject, parameter)


def plain_scale_points(subject, parameter):
    low = number(parameter.one(iri(LV2 + "minimum")), subject.value + " lv2:minimum")
    high = number(parameter.one(iri(LV2 + "maximum")), subject.value + " lv2:maximum")
    for point in parameter.objects(iri(LV2 + "scalePoint")):
        value = low + number(point.one(iri(RDF + "value")), subject.value + " scale point") * (high - low)
        if abs(value - round(value)) > 1e-3:
            raise BundleError("dsp.ttl: %s has a scale point between whole numbers: %g" % (subject.value, value))
        point.replace(iri(RDF + "value"), Term.integer(round(value)))


def declare_project(plugin):
    if not plugin.is_a(DOAP + "Project"):
        plugin.add(iri(RDF_TYPE), iri(DOAP + "Project"))


def move_misplaced_ui_entries(ui: Document):
    uis = [d for _, d in ui.statements if d.objects(iri(LV2 + "extensionData"))]
    if len(uis) != 1:
        raise BundleError("ui.ttl: expected one UI with extension data, found %d" % len(uis))
    moves = [(UI + "noUserResize", LV2 + "extensionData", LV2 + "optionalFeature"),
             (OPTS + "interface", LV2 + "optionalFeature", LV2 + "extensionData")]
    for entry, wrong, right in moves:
        if uis[0].remove(iri(wrong), iri(entry)) and iri(entry) not in uis[0].objects(iri(right)):
            uis[0].add(iri(right), iri(entry))


def declare_state_keys(manifest: Document):
    presets = manifest.subjects_of_type(PSET + "Preset")
    if not presets:
        raise BundleError("manifest.ttl: no preset")
    keys = [key for _, preset in presets for state in preset.objects(iri(STATE + "state"))
            for key, _ in state.pairs]
    for key in dict.fromkeys(keys):
        if manifest.describe(key) is None:
            manifest.ensure_prefix("rdf", RDF)
            declaration = Description()
            declaration.add(iri(RDF_TYPE), iri(RDF + "Property"))
            declaration.add(iri(RDFS + "label"), Term.string(key.value.rsplit(":", 1)[-1]))
            manifest.statements.append((key, declaration))


def correct(bundle):
    documents = {}
    for name in ("manifest.ttl", "dsp.ttl", "ui.ttl"):
        path = os.path.join(bundle, name)
        # JUCE writes no ui.ttl for a plug-in without a window.
        if name == "ui.ttl" and not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            documents[name] = parse(f.read(), path)
    dsp = documents["dsp.ttl"]
    plugin = the_plugin(dsp)
    name_audio_ports(dsp, plugin)
    type_switches_and_choices(dsp)
    declare_project(plugin)
    if "ui.ttl" in documents:
        move_misplaced_ui_entries(documents["ui.ttl"])
    declare_state_keys(documents["manifest.ttl"])
    for name, document in documents.items():
        path = os.path.join(bundle, name)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            f.write(write(document))
        os.replace(path + ".tmp", path)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    try:
        correct(argv[1])
    except (BundleError, TurtleError, OSError) as e:
        print("correct_lv2_bundle: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
