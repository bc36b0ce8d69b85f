pki_cert_issuer_name = "/spire/issuer"
quorvane_gateway_url = "https://gw.example:8000/v2" # trailing comment
access_id = "p-abc", access_key = "k"
jwt_keys_max_count = 0x10
/* block */ nested "label" { a = [1, 2.5, "x\n", true,] b { c = null } }
