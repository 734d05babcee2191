# The tests drive the real gateway binary.
add_dependencies(test_devgateway varo-devgateway)
