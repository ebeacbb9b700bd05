program p;
{ Fields read and written through objects the routine got as parameters:
  fields of its own class and of an ancestor, texts and numbers, a number
  field given a text and a number again, a field never set, an object in
  a field, one object passed twice, and objects that are nil, freed or of
  another class }
type
  TPoint = class
    X: Integer;
    Name: String;
  end;
  TPoint3 = class(TPoint) Z: Integer; end;
  TPair = class A: TPoint; N: Integer; end;

function GetX(p: TPoint): Integer;
begin
  Result := p.X;
end;

function NameOf(p: TPoint): String;
begin
  Result := p.Name + '!';
end;

function SumXZ(q: TPoint3): Integer;
begin
  Result := q.X + q.Z;
end;

function InnerX(r: TPair): Integer;
begin
  Result := r.A.X * 10 + r.N;
end;

procedure Shift(p: TPoint; by: Integer);
begin
  p.X := p.X + by;
  p.Name := p.Name + '+';
end;

procedure Mirror(p, q: TPoint);
begin
  p.X := q.X * 2;
  q.X := p.X + 1;
end;

function Untouched(p: TPoint): Integer;
begin
  Result := p.X;
end;

function NilX: Integer;
var b: TPoint;
begin
  b := nil;
  Result := GetX(b);
end;

function FreedX: Integer;
var b: TPoint;
begin
  b := New('TPoint');
  Free(b);
  Result := GetX(b);
end;

var a, fresh: TPoint; c: TPoint3; r: TPair; i: Integer;
begin
  a := New('TPoint');
  a.X := 5;
  a.Name := 'a';
  c := New('TPoint3');
  c.X := 7;
  c.Z := 100;
  c.Name := 'c';
  r := New('TPair');
  r.A := a;
  r.N := 3;
  Print(GetX(a));
  Print(GetX(c));
  Print(NameOf(a));
  Print(NameOf(c));
  Print(SumXZ(c));
  Print(InnerX(r));
  for i := 1 to 3 do Shift(a, i);
  Print(a.X);
  Print(a.Name);
  Print(InnerX(r));
  Mirror(a, a);
  Print(a.X);
  Mirror(a, c);
  Print(a.X);
  Print(c.X);
  a.X := 2147483647;
  Shift(a, 1);
  Print(TypeOf(GetX(a)));
  Print(GetX(a));
  a.X := 'text';
  Print(GetX(a));
  a.X := 3;
  Print(GetX(a));
  fresh := New('TPoint');
  Print(Untouched(fresh));
  Print(CallCatch('NilX'));
  Print(CallCatch('FreedX'));
  Print(GetX(r));
end.
