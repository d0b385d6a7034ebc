"""The LV2 bundle correction (cmake/lv2/correct_lv2_bundle.py) on a small bundle shaped as
JUCE 7.0.5 writes it: what it corrects, that a second run changes nothing, and that Turtle
it does not expect stops it without touching the bundle."""
import os
import subprocess
import sys
import tempfile
import unittest

LV2_TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "lv2")
sys.path.insert(0, LV2_TOOLS)
sys.dont_write_bytecode = True

from turtle_document import Term, parse

PLUG = "https://example.invalid/p:"
LV2 = "http://lv2plug.in/ns/lv2core#"
ATOM = "http://lv2plug.in/ns/ext/atom#"
RDFS = "http://www.w3.org/2000/01/rdf-schema#"
RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"

MANIFEST = """@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .
@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .
@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .

<https://example.invalid/p>
	a lv2:Plugin ;
	lv2:binary <libP.so> ;
	rdfs:seeAlso <dsp.ttl> .

<https://example.invalid/p:preset1>
	a pset:Preset ;
	lv2:appliesTo <https://example.invalid/p> ;
	rdfs:label "P" ;
	state:state [ <https://example.invalid/p:Program> "0"^^xsd:int ; ] .
"""

DSP = """@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .
@prefix doap:  <http://usefulinc.com/ns/doap#> .
@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .
@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .
@prefix plug:  <https://example.invalid/p:> .
@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .
@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .

plug:gain
	a lv2:Parameter ;
	rdfs:label "Gain" ;
	rdfs:range atom:Float ;
	lv2:default 0 ;
	lv2:minimum -36 ;
	lv2:maximum 12 .

plug:mute
	a lv2:Parameter ;
	rdfs:label "Mute" ;
	rdfs:range atom:Float ;
	lv2:default 0 ;
	lv2:minimum 0 ;
	lv2:maximum 1	 ;
	lv2:portProperty lv2:enumeration , lv2:toggled ;
	lv2:scalePoint [
		rdfs:label "Off" ;
		rdf:value 0 ;
	], [
		rdfs:label "On" ;
		rdf:value 1 ;
	] .

plug:group
	a lv2:Parameter ;
	rdfs:label "Group" ;
	rdfs:range atom:Float ;
	lv2:default 0 ;
	lv2:minimum 0 ;
	lv2:maximum 3	 ;
	lv2:portProperty lv2:enumeration ;
	lv2:scalePoint [
		rdfs:label "A" ;
		rdf:value 0 ;
	], [
		rdfs:label "B" ;
		rdf:value 0.333333 ;
	], [
		rdfs:label "C" ;
		rdf:value 0.666667 ;
	], [
		rdfs:label "D" ;
		rdf:value 1 ;
	] .

plug:input_group_1
	a pg:InputGroup ;
	lv2:name "Side" ;
	lv2:symbol "input_group_1" .

plug:output_group_1
	a pg:OutputGroup ;
	lv2:name "Main" ;
	lv2:symbol "output_group_1" .

<https://example.invalid/p>
	a lv2:Plugin ;
	doap:name "P" ;
	doap:maintainer [
		a foaf:Person ;
		foaf:name "Someone" ;
	] ;
	lv2:port [
		a lv2:InputPort , lv2:AudioPort ;
		lv2:index 0 ;
		lv2:symbol "audio_in_1" ;
		lv2:name "Audio In 1" ;
		pg:group plug:input_group_1 ;
		lv2:designation <http://lv2plug.in/ns/ext/port-groups#center> ;
	] , [
		a lv2:OutputPort , lv2:AudioPort ;
		lv2:index 1 ;
		lv2:symbol "audio_out_1" ;
		lv2:name "Audio Out 1" ;
		pg:group plug:output_group_1 ;
		lv2:designation <http://lv2plug.in/ns/ext/port-groups#left> ;
	] , [
		a lv2:OutputPort , lv2:AudioPort ;
		lv2:index 2 ;
		lv2:symbol "audio_out_2" ;
		lv2:name "Audio Out 2" ;
		pg:group plug:output_group_1 ;
		lv2:designation <http://lv2plug.in/ns/ext/port-groups#right> ;
	] , [
		a lv2:InputPort , atom:AtomPort ;
		lv2:index 3 ;
		lv2:symbol "in" ;
		lv2:name "In" ;
	] .
""".replace("@prefix rdf:", "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n@prefix rdf:")

UI = """@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .
@prefix opts: <http://lv2plug.in/ns/ext/options#> .
@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .

<https://example.invalid/p:UI>
	lv2:extensionData
		ui:idleInterface ,
		opts:interface ,
		ui:noUserResize ;

	lv2:optionalFeature
		ui:noUserResize ,
		opts:interface ,
		opts:options .
"""


class Bundle:
    def __init__(self, files):
        self.folder = tempfile.TemporaryDirectory()
        self.path = self.folder.name
        for name, text in files.items():
            with open(os.path.join(self.path, name), "w", encoding="utf-8") as f:
                f.write(text)

    def correct(self):
        return subprocess.run([sys.executable, os.path.join(LV2_TOOLS, "correct_lv2_bundle.py"), self.path],
                              capture_output=True, text=True)

    def read(self, name):
        with open(os.path.join(self.path, name), encoding="utf-8") as f:
            return f.read()

    def document(self, name):
        return parse(self.read(name))


def juce_bundle(**replaced):
    files = {"manifest.ttl": MANIFEST, "dsp.ttl": DSP, "ui.ttl": UI}
    for name, (old, new) in replaced.items():
        assert old in files[name + ".ttl"], old
        files[name + ".ttl"] = files[name + ".ttl"].replace(old, new)
    return Bundle(files)


def iri(value):
    return Term.iri(value)


class CorrectsJuceOutput(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bundle = juce_bundle()
        cls.addClassCleanup(cls.bundle.folder.cleanup)
        result = cls.bundle.correct()
        assert result.returncode == 0, result.stderr
        cls.dsp = cls.bundle.document("dsp.ttl")

    def parameter(self, name):
        return self.dsp.describe(iri(PLUG + name))

    def test_audio_ports_are_named_after_their_group_and_channel_and_keep_their_symbols(self):
        plugin = self.dsp.describe(iri("https://example.invalid/p"))
        ports = [(p.one(iri(LV2 + "symbol")).value, p.one(iri(LV2 + "name")).value)
                 for p in plugin.objects(iri(LV2 + "port"))]
        self.assertEqual(ports, [("audio_in_1", "Side"), ("audio_out_1", "Main L"), ("audio_out_2", "Main R"),
                                 ("in", "In")])

    def test_a_switch_is_a_bool_without_port_properties(self):
        mute = self.parameter("mute")
        self.assertEqual(mute.objects(iri(RDFS + "range")), [iri(ATOM + "Bool")])
        self.assertEqual(mute.objects(iri(LV2 + "portProperty")), [])
        self.assertEqual(mute.objects(iri(LV2 + "scalePoint")), [])

    def test_a_choice_is_an_int_with_its_scale_points_at_plain_values(self):
        group = self.parameter("group")
        self.assertEqual(group.objects(iri(RDFS + "range")), [iri(ATOM + "Int")])
        self.assertEqual(group.objects(iri(LV2 + "portProperty")), [])
        points = [(p.one(iri(RDFS + "label")).value, p.one(iri(RDF + "value")).value)
                  for p in group.objects(iri(LV2 + "scalePoint"))]
        self.assertEqual(points, [("A", "0"), ("B", "1"), ("C", "2"), ("D", "3")])

    def test_a_continuous_parameter_stays_as_it_was(self):
        self.assertEqual(self.parameter("gain").pairs, parse(DSP).describe(iri(PLUG + "gain")).pairs)

    def test_the_plugin_is_a_project_the_ui_lists_features_and_extension_data_apart(self):
        plugin = self.dsp.describe(iri("https://example.invalid/p"))
        self.assertTrue(plugin.is_a("http://usefulinc.com/ns/doap#Project"))
        ui = self.bundle.document("ui.ttl").describe(iri(PLUG + "UI"))
        self.assertEqual([t.value.rsplit("#")[-1] for t in ui.objects(iri(LV2 + "extensionData"))],
                         ["idleInterface", "interface"])
        self.assertEqual([t.value.rsplit("#")[-1] for t in ui.objects(iri(LV2 + "optionalFeature"))],
                         ["noUserResize", "options"])

    def test_the_preset_state_key_is_a_labelled_property(self):
        key = self.bundle.document("manifest.ttl").describe(iri(PLUG + "Program"))
        self.assertTrue(key.is_a(RDF + "Property"))
        self.assertEqual(key.one(iri(RDFS + "label")), Term.string("Program"))

    def test_a_second_run_changes_nothing(self):
        before = {name: self.bundle.read(name) for name in ("manifest.ttl", "dsp.ttl", "ui.ttl")}
        self.assertEqual(self.bundle.correct().returncode, 0)
        self.assertEqual({name: self.bundle.read(name) for name in before}, before)


class StopsOnUnexpectedTurtle(unittest.TestCase):
    CASES = [
        ("a port property other than a switch's or a choice's",
         {"dsp": ("lv2:enumeration , lv2:toggled", "lv2:enumeration , lv2:logarithmic")}, "not a switch or choice"),
        ("a choice whose scale points fall between whole numbers",
         {"dsp": ("lv2:maximum 3\t ;", "lv2:maximum 2\t ;")}, "between whole numbers"),
        ("an audio port without a port group",
         {"dsp": ("pg:group plug:input_group_1 ;", "")}, "has no port group"),
        ("a channel without a short name in a group of several",
         {"dsp": ("port-groups#right>", "port-groups#rearLeft>")}, "no channel name"),
        ("a plug-in without ports", {"dsp": ("lv2:port [", "lv2:portless [")}, "one plug-in with ports"),
        ("a manifest without a preset", {"manifest": ("a pset:Preset", "a lv2:Thing")}, "no preset"),
        ("Turtle it does not read", {"dsp": ("lv2:default 0 ;", "lv2:default ( 0 ) ;")}, "unexpected '( 0 )"),
        ("a prefix that is not declared", {"ui": ("ui:noUserResize ;", "uix:noUserResize ;")}, "declared prefix"),
    ]

    def test_each_stops_with_its_reason_and_leaves_the_bundle_as_it_was(self):
        for what, replaced, reason in self.CASES:
            with self.subTest(what):
                bundle = juce_bundle(**replaced)
                self.addCleanup(bundle.folder.cleanup)
                before = {name: bundle.read(name) for name in ("manifest.ttl", "dsp.ttl", "ui.ttl")}
                result = bundle.correct()
                self.assertEqual(result.returncode, 1)
                self.assertIn(reason, result.stderr)
                self.assertEqual({name: bundle.read(name) for name in before}, before)

    def test_a_missing_dsp_ttl_stops_it(self):
        bundle = juce_bundle()
        self.addCleanup(bundle.folder.cleanup)
        os.remove(os.path.join(bundle.path, "dsp.ttl"))
        result = bundle.correct()
        self.assertEqual(result.returncode, 1)
        self.assertIn("dsp.ttl", result.stderr)


if __name__ == "__main__":
    unittest.main()
