program p;
var s, i, k: Integer;

procedure AddTo(var a: Integer; b: Integer);
begin
  a := a + b;
end;

procedure AddTwice(var a: Integer; b: Integer);
begin
  AddTo(a, b);
  AddTo(a, b);
end;

procedure Swap(var a, b: Integer);
var t: Integer;
begin
  t := a;
  a := b;
  b := t;
end;

begin
  s := 0;
  for i := 1 to 10 do AddTo(s, i);
  Print(s);
  s := 2147483600;
  AddTo(s, 100);
  Print(s);
  Print(TypeOf(s));
  AddTo(s, -200);
  Print(s);
  s := 1;
  AddTwice(s, 5);
  Print(s);
  k := 2;
  Swap(s, k);
  Print(s);
  Print(k);
  Swap(s, s);
  Print(s);
end.
