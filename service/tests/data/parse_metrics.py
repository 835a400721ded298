"""Parses a Prometheus text file with prometheus_client's own parser.

Prints one sample a line, `name{label="value",...} value`, labels sorted, so
that a test can look samples up; any text the parser refuses fails the run.
"""
import sys

from prometheus_client.parser import text_string_to_metric_families

with open(sys.argv[1], encoding="utf-8") as source:
    text = source.read()
for family in text_string_to_metric_families(text):
    for sample in family.samples:
        labels = ",".join(f'{key}="{value}"' for key, value in sorted(sample.labels.items()))
        print(f"{sample.name}{{{labels}}} {sample.value}")
