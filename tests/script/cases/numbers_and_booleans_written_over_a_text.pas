program p;
var s: String; a, b: Integer; x: Float;
begin
  a := 7;
  b := 2;
  x := 0.5;
  { An operator's result replaces the text its variable held. }
  s := 'text';
  s := a / b;
  Print(s);
  s := 'text';
  s := x * a;
  Print(s);
  s := 'text';
  s := (a > b) or (b > a);
  Print(s);
  s := 'text';
  s := not (a > b) xor (b > a);
  Print(s);
  s := 'text';
  s := a div b;
  Print(s);
  s := 'text';
  s := not (a < b);
  Print(s);
end.
