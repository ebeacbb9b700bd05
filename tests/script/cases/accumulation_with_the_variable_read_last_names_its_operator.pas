program p;
var k: Integer; a: String;
begin
  k := 7;
  a := 'ab';
  a := (k mod 4) + a;
end.
