# The flow tests drive the real gateway binary.
add_dependencies(test_flows varo-devgateway)
