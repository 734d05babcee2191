#!/usr/bin/env bash
# Makes the seed inputs of the fuzz targets under corpus/<target>/ with the openssl command
# line and plain text, and the gateway's test key pair under keys/ when it is missing (the
# encrypted seeds belong to that key). Files named seed-* are replaced; findings kept in the
# corpus (any other name) stay.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
corpus="$here/corpus"
keys="$here/keys"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

password="fuzz-pass"
session_key_hex="$(printf 'fuzz-session-key' | od -An -tx1 | tr -d ' \n')"
iv_hex="$(printf '7391846025736184' | od -An -tx1 | tr -d ' \n')"

mkdir -p "$keys"
if [[ ! -f "$keys/gateway-test-key.pem" ]]; then
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$keys/gateway-test-key.pem" 2>/dev/null
fi
openssl pkey -in "$keys/gateway-test-key.pem" -pubout -out "$keys/gateway-test-pub.pem"

for target in gateway_reply pkcs12_open certificate_input subject_name desktop_entry \
  deployment_page form_request; do
  mkdir -p "$corpus/$target"
  rm -f "$corpus/$target"/seed-*
done
seed() { cat >"$corpus/$1/seed-$2"; }

# ---------------------------------------------------------------- a CA and a holder's certificate
cd "$work"
cat >ext.cnf <<'CNF'
[fuzz_ca]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[fuzz_user]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = clientAuth, emailProtection
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
openssl req -x509 -new -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 \
  -subj "/C=TW/O=VARO Test/CN=VARO Fuzz CA" -extensions fuzz_ca -config <(cat /etc/ssl/openssl.cnf ext.cnf) 2>/dev/null
openssl req -new -newkey rsa:2048 -nodes -keyout user.key -out user.csr -utf8 \
  -subj "/C=TW/O=VARO Test/OU=Fuzz/CN=王小明/serialNumber=A123456789" 2>/dev/null
openssl x509 -req -in user.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 365 \
  -extfile ext.cnf -extensions fuzz_user -out user.pem 2>/dev/null
openssl x509 -in user.pem -outform DER -out user.der
openssl crl2pkcs7 -nocrl -certfile ca.pem -certfile user.pem -outform DER -out bundle.p7b

# ---------------------------------------------------------------- pkcs12_open
pass="pass:$password"
openssl pkcs12 -export -legacy -in user.pem -inkey user.key -certfile ca.pem -name "王小明" \
  -passout "$pass" | seed pkcs12_open legacy-chain.p12
openssl pkcs12 -export -legacy -in user.pem -inkey user.key -nomaciter \
  -passout "$pass" | seed pkcs12_open legacy-mac1.p12
openssl pkcs12 -export -in user.pem -inkey user.key -certfile ca.pem \
  -passout "$pass" | seed pkcs12_open aes-sha256.p12
openssl pkcs12 -export -legacy -in user.pem -inkey user.key -nomac \
  -passout "$pass" | seed pkcs12_open nomac.p12
openssl pkcs12 -export -legacy -in user.pem -inkey user.key \
  -passout pass:another | seed pkcs12_open other-password.p12
openssl pkcs12 -export -legacy -in ca.pem -nokeys -passout "$pass" | seed pkcs12_open no-key.p12

# ---------------------------------------------------------------- certificate_input
# First byte: "0" the DER itself, "1" the text as received, "2" a key file.
{ printf 0; cat user.der; } | seed certificate_input der-cert
{ printf 0; cat bundle.p7b; } | seed certificate_input der-bundle
{ printf 1; base64 -w0 user.der; } | seed certificate_input b64-cert
{ printf 1; base64 -w0 bundle.p7b; } | seed certificate_input b64-bundle
{ printf 1; cat user.pem; } | seed certificate_input pem-cert
{ printf 2; openssl pkcs8 -topk8 -nocrypt -in user.key; } | seed certificate_input pkcs8-key
{ printf 2; openssl pkey -in user.key -traditional; } | seed certificate_input rsa-key

# ---------------------------------------------------------------- subject_name
printf 'CN=王小明, OU=Fuzz, O=VARO Test, C=TW\0C=TW, O=VARO Test, OU=Fuzz, CN=王小明' |
  seed subject_name same-reordered
printf 'CN=VARO Fuzz CA, O=VARO Test, C=TW\0CN=VARO Fuzz CA, O=VARO Test, C=tw' |
  seed subject_name case-differs
printf 'CN=a, b, O=x=y\0 \t ' | seed subject_name odd-pairs
printf 'CN=Name, With, Commas , L=Taipei City, S=Taiwan, C=TW\0CN=Name, With, Commas' |
  seed subject_name commas-in-value

# ---------------------------------------------------------------- desktop_entry
# A desktop entry, NUL, a mimeapps.list.
printf '%s\0%s' '[Desktop Entry]
Type=Application
Name=Firefox
Name[zh_TW]=火狐
Icon=firefox
Exec=/usr/lib/firefox/firefox %u --class "Fire fox" -- \\"quoted\\"
TryExec=sh
Path=/tmp
' '[Default Applications]
x-scheme-handler/https=missing.desktop;firefox.desktop;
[Added Associations]
x-scheme-handler/https=firefox.desktop
' | seed desktop_entry firefox
printf '%s\0%s' '# comment
[Desktop Entry]
Type=Application
Name=Browser\sOne
Exec=env A=1 "browser one" %U %i %c %k %%
Hidden=false
[Desktop Action new]
Exec=browser --new %F
' '[Default Applications]
x-scheme-handler/https=firefox.desktop
' | seed desktop_entry codes
printf '%s\0%s' '[Desktop Entry]
Type=Application
Exec="unterminated %f
' '' | seed desktop_entry broken-quote

# ---------------------------------------------------------------- deployment_page
# Template, cn, serial, issuer, subject, notBefore, notAfter, certHash, PKCS#12, certificate,
# password format, identity number; NUL between them.
printf '%s\0' '<html><head><script>#importCertInfo#</script></head><body>#importCertInfo#</body></html>' \
  '王小明' '1A2B3C' 'CN=VARO Fuzz CA, O=VARO Test, C=TW' 'CN=王小明, C=TW' '20260101000000' \
  '20270101000000' '0123456789ABCDEF0123456789ABCDEF01234567' "$(base64 -w0 user.der)" \
  "$(base64 -w0 user.der)" '#certUserId#' 'A123456789' | seed deployment_page deploy
printf '%s\0' '<script>var a=1;#importCertInfo##importCertInfo#</script>' \
  '</script><script>alert(1)</script>' '"quoted"\' $'line\nbreak\r\t' '<!-- x -->' \
  $'\u2028\u2029' '' '' '' '' 'pw-#certUserId#-#certUserId#' 'B987654321' |
  seed deployment_page hostile-values

# ---------------------------------------------------------------- form_request
urlenc() { sed 's/+/%2B/g; s|/|%2F|g; s/=/%3D/g'; }  # base64 text only
rsa_value() {
  printf '%s' "$1" | openssl pkeyutl -encrypt -pubin -inkey "$keys/gateway-test-pub.pem" \
    -pkeyopt rsa_padding_mode:pkcs1 | base64 -w0 | urlenc
}
aes_value() {
  printf '%s' "$1" | openssl enc -aes-128-cbc -K "$session_key_hex" -iv "$iv_hex" | base64 -w0 | urlenc
}
printf 'id=%s&pwd=%s&osType=%s' "$(rsa_value A123456789)" "$(rsa_value 'Secret-1')" \
  "$(rsa_value MacOS)" | seed form_request login
printf 'sessionId=%s&cn=%s&empty=&osType=%s' "$(aes_value abc123)" "$(aes_value 王小明)" \
  "$(rsa_value MacOS)" | seed form_request session
printf 'a=1&a=2' | seed form_request repeated-name
printf 'x=%%zz&y=%%41&_bad=1' | seed form_request odd-escapes

# ---------------------------------------------------------------- gateway_reply
# First byte: "0"/"1" the body as sent under AES / RSA, "2"/"3" the plain Big5 XML that the
# target encrypts first.
big5() { iconv -f UTF-8 -t BIG5; }
reply_login='<?xml version="1.0" encoding="Big5"?><Root><rtnCode>0</rtnCode><rtnMsg>成功</rtnMsg><aeskey>MDEyMzQ1Njc4OWFiY2RlZg==</aeskey><sessionId>S1</sessionId><cn>王小明</cn></Root>'
reply_status='<?xml version="1.0" encoding="Big5"?><Root><rtnCode>0</rtnCode><rtnMsg></rtnMsg><fnStatus>01</fnStatus><certCount>2</certCount><effectCertCount>-1x</effectCertCount></Root>'
reply_cert="<?xml version=\"1.0\" encoding=\"Big5\"?><Root><rtnCode>0</rtnCode><rtnMsg/><cert>$(base64 -w0 user.der)</cert><certInfo><certId>7</certId><cn>王小明</cn><serial>1A</serial><issuer>CN=VARO Fuzz CA, O=VARO Test, C=TW</issuer><notBefore>20260101000000</notBefore><notAfter>20270101000000</notAfter></certInfo></Root>"
reply_cfg='<?xml version="1.0" encoding="Big5"?><Root><rtnCode>0</rtnCode><rtnMsg/><default.pfxFilePath>#desktop#\VARO</default.pfxFilePath><default.pfxFileName>#userId#_#cn#.pfx</default.pfxFileName><pfx.pwd.minLen>8</pfx.pwd.minLen><depCert.mode>M</depCert.mode></Root>'
reply_refused='<?xml version="1.0" encoding="Big5"?><Root><rtnCode>E101</rtnCode><rtnMsg>帳號或密碼錯誤</rtnMsg></Root>'
reply_entities='<?xml version="1.0"?><!DOCTYPE Root [<!ENTITY e "x">]><Root><rtnCode><![CDATA[0]]></rtnCode><rtnMsg>&e;&amp;</rtnMsg><certInfo><a><b/><c/></a></certInfo></Root>'
{ printf 2; printf '%s' "$reply_login" | big5; } | seed gateway_reply plain-login
{ printf 2; printf '%s' "$reply_status" | big5; } | seed gateway_reply plain-status
{ printf 2; printf '%s' "$reply_cert" | big5; } | seed gateway_reply plain-cert
{ printf 2; printf '%s' "$reply_cfg" | big5; } | seed gateway_reply plain-syscfg
{ printf 2; printf '%s' "$reply_entities"; } | seed gateway_reply plain-entities
{ printf 3; printf '%s' "$reply_refused" | big5; } | seed gateway_reply plain-refused-rsa
{ printf 0; printf '%s' "$reply_status" | big5 |
  openssl enc -aes-128-cbc -K "$session_key_hex" -iv "$iv_hex" | base64 -w0; } |
  seed gateway_reply body-status-aes
printf '%s' "$reply_login" | big5 >login.xml
split -b 245 login.xml block.
# PKCS#1 v1.5 type 1 over raw blocks; pkeyutl only signs digests.
for block in block.*; do
  openssl rsautl -sign -inkey "$keys/gateway-test-key.pem" -in "$block" 2>/dev/null
done >login.rsa
{ printf 1; base64 -w0 login.rsa; } | seed gateway_reply body-login-rsa

echo "seeds written under $corpus"
