s = "\u00e9\x41\101\U0001F600\t"
"quoted key" = -4
