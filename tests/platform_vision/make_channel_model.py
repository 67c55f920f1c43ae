#!/usr/bin/python3
# Writes channel-means.onnx: a classifier whose three scores are the mean red, green and blue of a
# 224 x 224 RGB picture scaled to 0...1. Needs Debian's python3-onnx; run once, the output is kept.
import os
import onnx
from onnx import TensorProto, helper

graph = helper.make_graph(
    [helper.make_node("GlobalAveragePool", ["input"], ["pooled"]),
     helper.make_node("Flatten", ["pooled"], ["scores"], axis=1)],
    "channel-means",
    [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, 224, 224])],
    [helper.make_tensor_value_info("scores", TensorProto.FLOAT, [1, 3])])
model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)], producer_name="tarnivo-tests")
model.ir_version = 7
onnx.checker.check_model(model)
onnx.save(model, os.path.join(os.path.dirname(os.path.abspath(__file__)), "channel-means.onnx"))
