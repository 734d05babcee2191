add_dependencies(test_gateway varo-devgateway)
