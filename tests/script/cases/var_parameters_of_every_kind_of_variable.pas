program p;
var s, i: Integer;

procedure AddTo(var a: Integer; b: Integer);
begin
  a := a + b;
end;

procedure Swap(var a, b: Integer);
var t: Integer;
begin
  t := a;
  a := b;
  b := t;
end;

function SumOfLocal(n: Integer): Integer;
var t, j: Integer;
begin
  t := 0;
  for j := 1 to n do AddTo(t, j);
  Result := t;
end;

function ResultPassedOn: Integer;
begin
  Result := 5;
  AddTo(Result, 2);
end;

procedure SwapWithLocal(var v: Integer);
var k: Integer;
begin
  k := 1;
  Swap(v, k);
  Print(k);
end;

procedure Nine(a1, a2, a3, a4, a5, a6, a7, a8: Integer; var total: Integer);
begin
  total := total + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8;
end;

procedure Append(var t: String; piece: String);
begin
  t := t + piece;
end;

var w: String;
begin
  s := 10;
  AddTo(s, 1);
  AddTo(s, 1);
  Print(s);
  Print(SumOfLocal(4));
  Print(ResultPassedOn);
  SwapWithLocal(s);
  Print(s);
  Nine(1, 2, 3, 4, 5, 6, 7, 8, s);
  Print(s);
  w := 'a';
  for i := 1 to 3 do Append(w, 'b');
  Print(w);
end.
